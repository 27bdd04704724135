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
        color: Theme.c.surface
        raycastTarget: true
    }

    ZImage {
        objectName: "titleBar"
        width: parent.width
        height: 150
        color: Theme.c.baseGround

        Text {
            objectName: "title"
            x: 140
            width: parent.width - 280
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: Theme.c.ink
            font.pixelSize: 48 * Theme.fontScale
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
            color: Theme.c.accent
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
        contentItem: Text { text: "✕"; color: Theme.c.ink; font.pixelSize: 56 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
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
        color: Theme.c.accentChip
        Text {
            objectName: "loadingTex"
            anchors.centerIn: parent
            color: Theme.c.accentText
            font.pixelSize: 36 * Theme.fontScale
            text: "正在加载…"
        }
    }

    ZImage {
        objectName: "loadFail"
        visible: false
        y: 150
        width: parent.width
        height: parent.height - 150
        color: Theme.c.surface
        raycastTarget: true

        Text {
            objectName: "msg"
            x: 90
            y: 420
            width: parent.width - 180
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.3
            color: Theme.c.ink2
            font.pixelSize: 42 * Theme.fontScale
            text: "页面加载失败，请检查网络后重试"
        }

        Button {
            objectName: "retryBtn"
            Accessible.name: "重试"
            x: (parent.width - width) / 2
            y: 640
            width: 500
            height: 120
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 60 }
            contentItem: Text { text: "重试"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }
    }
}
