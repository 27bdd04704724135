// A failure that the user can answer: what went wrong, and retry or quit.
import QtQuick
import Zarn

Item {
    objectName: "RetryView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        anchors.fill: parent
        color: Theme.c.scrim
        raycastTarget: true
    }

    ZImage {
        objectName: "bg"
        width: Math.min(900, parent.width - 60)
        height: 720
        anchors.centerIn: parent
        color: Theme.c.surface
        radius: 40
        raycastTarget: true

        Text {
            objectName: "Title"
            y: 70
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: ""
            color: Theme.c.ink
            font.pixelSize: 56 * Theme.fontScale
            font.bold: true
        }

        Text {
            objectName: "Content"
            x: 70
            y: 190
            width: parent.width - 140
            height: 220
            wrapMode: Text.Wrap
            lineHeight: 1.3
            horizontalAlignment: Text.AlignHCenter
            color: Theme.c.ink2
            font.pixelSize: 40 * Theme.fontScale
            text: ""
        }

        Button {
            objectName: "RetryBtn"
            Accessible.name: "重试"
            x: 80
            y: 440
            width: parent.width - 160
            height: 120
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 60 }
            contentItem: Text { objectName: "BtnText"; text: "重试"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        Button {
            objectName: "QuitBtn"
            Accessible.name: "退出"
            x: 80
            y: 585
            width: parent.width - 160
            height: 90
            flat: true
            background: Item {}
            contentItem: Text { text: "退出"; color: Theme.c.hint; font.pixelSize: 38 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }
    }
}
