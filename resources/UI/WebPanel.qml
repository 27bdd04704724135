// The in-app page panel: the page fills the screen under a title bar with a close button
// and a thin load bar; a page that cannot load shows why and a retry.
import QtQuick
import Zarn

Item {
    objectName: "WebPanel"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        anchors.fill: parent
        color: "#FFFFFF"
        raycastTarget: true
    }

    ZImage {
        objectName: "titleBar"
        width: parent.width
        height: 150
        color: "#F5F7FB"

        ZImage {
            objectName: "progress"
            y: parent.height - 8
            width: parent.width
            height: 8
            type: 3
            fillMethod: 0
            fillAmount: 0
            color: "#4C7CF3"
        }
    }

    Button {
        objectName: "closeWeb"
        Accessible.name: "关闭"
        x: 20
        y: 25
        width: 100
        height: 100
        flat: true
        background: Item {}
        contentItem: Text { text: "✕"; color: "#1F2A44"; font.pixelSize: 56; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }

    Item {
        objectName: "webArea"
        y: 150
        width: parent.width
        height: parent.height - 150
    }

    ZImage {
        objectName: "loadFail"
        visible: false
        y: 150
        width: parent.width
        height: parent.height - 150
        color: "#FFFFFF"
        raycastTarget: true

        Text {
            objectName: "msg"
            x: 90
            y: 420
            width: parent.width - 180
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.3
            color: "#4A5573"
            font.pixelSize: 42
            text: "页面加载失败，请检查网络后重试"
        }

        Button {
            objectName: "retryBtn"
            Accessible.name: "重试"
            x: (parent.width - width) / 2
            y: 640
            width: 500
            height: 120
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#4C7CF3"; radius: 60 }
            contentItem: Text { text: "重试"; color: "white"; font.pixelSize: 44; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }
    }
}
