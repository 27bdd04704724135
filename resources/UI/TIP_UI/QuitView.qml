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
        color: "#99000000"
        raycastTarget: true
    }

    ZImage {
        objectName: "bg"
        width: 860
        height: 520
        anchors.centerIn: parent
        color: "#FFFFFF"
        radius: 40
        raycastTarget: true

        Text {
            objectName: "Title"
            y: 90
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "确定要退出吗？"
            color: "#1F2A44"
            font.pixelSize: 54
            font.bold: true
        }

        Button {
            objectName: "CancelBtn"
            Accessible.name: "取消"
            x: 70
            y: 300
            width: (parent.width - 180) / 2
            height: 120
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#E9EDF5"; radius: 60 }
            contentItem: Text { objectName: "BtnText"; text: "取消"; color: "#4A5573"; font.pixelSize: 44; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        Button {
            objectName: "QuitBtn"
            Accessible.name: "退出"
            x: parent.width / 2 + 20
            y: 300
            width: (parent.width - 180) / 2
            height: 120
            // The default button (it takes the focus, so Enter presses it).
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#4C7CF3"; radius: 60 }
            contentItem: Text { objectName: "BtnText"; text: "退出"; color: "white"; font.pixelSize: 44; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }
    }
}
