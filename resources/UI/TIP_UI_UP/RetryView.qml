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
        color: "#99000000"
        raycastTarget: true
    }

    ZImage {
        objectName: "bg"
        width: 900
        height: 720
        anchors.centerIn: parent
        color: "#FFFFFF"
        radius: 40
        raycastTarget: true

        Text {
            objectName: "Title"
            y: 70
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: ""
            color: "#1F2A44"
            font.pixelSize: 56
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
            color: "#4A5573"
            font.pixelSize: 40
            text: ""
        }

        Button {
            objectName: "RetryBtn"
            Accessible.name: "重试"
            x: 80
            y: 440
            width: parent.width - 160
            height: 120
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#4C7CF3"; radius: 60 }
            contentItem: Text { objectName: "BtnText"; text: "重试"; color: "white"; font.pixelSize: 44; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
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
            contentItem: Text { text: "退出"; color: "#9AA3B8"; font.pixelSize: 38; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }
    }
}
