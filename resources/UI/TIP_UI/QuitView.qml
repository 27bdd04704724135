// The quit question of the desktop: 退出 (the default, pressed by Enter) or 取消.
import QtQuick
import Zarn

Item {
    objectName: "QuitView"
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
        width: Math.min(860, parent.width - 60)
        height: 520
        anchors.centerIn: parent
        color: Theme.c.surface
        radius: 40
        raycastTarget: true

        Text {
            objectName: "Title"
            y: 90
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "确定要退出吗？"
            color: Theme.c.ink
            font.pixelSize: 54 * Theme.fontScale
            font.bold: true
        }

        Button {
            objectName: "CancelBtn"
            Accessible.name: "取消"
            x: 70
            y: 300
            width: (parent.width - 180) / 2
            height: 120
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.muted; radius: 60 }
            contentItem: Text { objectName: "BtnText"; text: "取消"; color: Theme.c.ink2; font.pixelSize: 44 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        Button {
            objectName: "QuitBtn"
            Accessible.name: "退出"
            x: parent.width / 2 + 20
            y: 300
            width: (parent.width - 180) / 2
            height: 120
            // The default button (it takes the focus, so Enter presses it).
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 60 }
            contentItem: Text { objectName: "BtnText"; text: "退出"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }
    }
}
