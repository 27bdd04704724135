// The update screen: the server's message, the download bar, update and close.
import QtQuick
import Zarn

Item {
    objectName: "VerUpdateView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        anchors.fill: parent
        color: Theme.c.scrimDark
        raycastTarget: true
    }

    ZImage {
        objectName: "bg"
        width: Math.min(900, parent.width - 60)
        height: 900
        anchors.centerIn: parent
        color: Theme.c.surface
        radius: 40
        raycastTarget: true

        Text {
            objectName: "Title"
            y: 70
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "版本更新"
            color: Theme.c.ink
            font.pixelSize: 56 * Theme.fontScale
            font.bold: true
        }

        Button {
            objectName: "close"
            Accessible.name: "关闭"
            x: parent.width - 120
            y: 30
            width: 90
            height: 90
            flat: true
            background: Item {}
            contentItem: Text { text: "✕"; color: Theme.c.hint; font.pixelSize: 50 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        Text {
            objectName: "msg"
            x: 70
            y: 180
            width: parent.width - 140
            height: 310
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            fontSizeMode: Text.VerticalFit
            minimumPixelSize: 26
            lineHeight: 1.3
            horizontalAlignment: Text.AlignHCenter
            color: Theme.c.ink2
            font.pixelSize: 40 * Theme.fontScale
            text: ""
        }

        ZImage {
            objectName: "progressBg"
            x: 80
            y: 520
            width: parent.width - 160
            height: 36
            color: Theme.c.track
            radius: 18

            ZImage {
                objectName: "progress"
                anchors.fill: parent
                type: 3
                fillMethod: 0
                fillAmount: 0
                color: Theme.c.accent
                radius: 18
            }
        }

        Button {
            id: updateBtn
            objectName: "updateBtn"
            Accessible.name: updateLabel.text
            x: 80
            y: 660
            width: parent.width - 160
            height: 120
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: updateBtn.enabled ? Theme.c.accent : Theme.c.accentOff; radius: 60 }
            // What the button does now (update, retry, open the folder, ...): set in code.
            contentItem: Text { id: updateLabel; objectName: "Text"; text: "立即更新"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; elide: Text.ElideRight }
        }
    }
}
