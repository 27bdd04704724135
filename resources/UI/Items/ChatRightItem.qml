// A user message of a chat list: the bubble on the right with the avatar beside it. The
// message item (ChatItem) finds its parts by these names.
import QtQuick
import Zarn

Item {
    objectName: "RightItem"
    width: 1080
    height: 140

    ZImage {
        objectName: "Icon"
        // At the row's right end, however wide the row.
        property point anchorMin: Qt.point(1, 1)
        property point anchorMax: Qt.point(1, 1)
        property point pivot: Qt.point(1, 1)
        x: parent.width - 96
        y: 0
        width: 76
        height: 76
        source: "Sprites/round"
        color: Theme.c.amber
        Text { anchors.centerIn: parent; text: "我"; color: Theme.c.onAccent; font.pixelSize: 32 * Theme.fontScale; font.bold: true }
    }

    Text { objectName: "IndexText"; visible: false; text: "" }

    Item {
        objectName: "MsgRoot"
        property point anchorMin: Qt.point(1, 1)
        property point anchorMax: Qt.point(1, 1)
        property point pivot: Qt.point(1, 1)
        x: 670
        y: 0
        width: 300
        height: 120

        ZImage {
            objectName: "ItemBg"
            property point anchorMin: Qt.point(1, 1)
            property point anchorMax: Qt.point(1, 1)
            property point pivot: Qt.point(1, 1)
            width: 300
            height: 120
            color: Theme.c.accent
            radius: 30
        }
        ZImage { objectName: "MsgPic"; visible: false; width: 200; height: 200 }
        Text {
            objectName: "MsgText"
            // One line of the bubble text: shorter texts make a bubble as wide as themselves.
            property real minimumHeight: 62
            property point anchorMin: Qt.point(1, 1)
            property point anchorMax: Qt.point(1, 1)
            property point pivot: Qt.point(1, 1)
            x: 20
            y: 20
            width: 260
            wrapMode: Text.Wrap
            color: Theme.c.onAccent
            font.pixelSize: 40 * Theme.fontScale
            text: ""
        }
    }
}
