// The in-app page panel: the page fills the screen under a title bar naming it, with a
// close button and a load bar; while the page loads a hint says how far it is, and a page
// that cannot load (or whose server does not answer) shows why and a retry.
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

        Text {
            objectName: "title"
            x: 140
            width: parent.width - 280
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: "#1F2A44"
            font.pixelSize: 48
            font.bold: true
            text: ""
        }

        ZImage {
            objectName: "progress"
            y: parent.height - 10
            width: parent.width
            height: 10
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
        objectName: "loading"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        y: 190
        width: 460
        height: 80
        radius: 40
        color: "#E8EEFD"
        Text {
            objectName: "loadingTex"
            anchors.centerIn: parent
            color: "#4C7CF3"
            font.pixelSize: 36
            text: "正在加载…"
        }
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
