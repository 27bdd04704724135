// The loading screen: title and a bar that fills from the left.
import QtQuick
import Zarn

Item {
    objectName: "LoadingView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        color: Theme.c.accentSoft
        raycastTarget: true

        ZImage {
            id: logo
            objectName: "logo"
            source: "Sprites/round"
            color: Theme.c.accent
            width: 260
            height: 260
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.3

            Text {
                anchors.centerIn: parent
                text: "AI"
                color: Theme.c.onAccent
                font.pixelSize: 110 * Theme.fontScale
                font.bold: true
            }
        }

        Text {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            y: logo.y + logo.height + 50
            text: "Zarn 智能助手"
            color: Theme.c.ink
            font.pixelSize: 72 * Theme.fontScale
            font.bold: true
        }

        ZImage {
            id: loadingBG
            objectName: "loadingBG"
            source: "Sprites/rounded"
            type: 1
            sliceBorder: 20
            color: Theme.c.loadingTrack
            width: 800
            height: 40
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.73

            ZImage {
                objectName: "loading"
                source: "Sprites/rounded"
                color: Theme.c.accent
                anchors.fill: parent
                type: 3
                fillMethod: 0
                fillOrigin: 0
                fillAmount: 0
            }
        }

        Text {
            objectName: "loadingTip"
            anchors.horizontalCenter: parent.horizontalCenter
            y: loadingBG.y + 70
            text: "正在加载中，请稍候…"
            color: Theme.c.ink3
            font.pixelSize: 36 * Theme.fontScale
        }
    }
}
