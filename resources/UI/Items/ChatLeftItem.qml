// An assistant message of a chat list: the avatar, the bubble with its copy/share footer,
// and the preset card (hidden outside the main chat). The message item (ChatItem) finds
// its parts by these names.
import QtQuick
import Zarn

Item {
    id: leftItem
    objectName: "LeftItem"
    width: 1080
    height: 160

    ZImage {
        objectName: "Icon"
        x: 20
        y: 0
        width: 76
        height: 76
        source: "Sprites/round"
        color: Theme.c.accent
        Text { anchors.centerIn: parent; text: "AI"; color: Theme.c.onAccent; font.pixelSize: 32 * Theme.fontScale; font.bold: true }
    }

    Text { objectName: "IndexText"; visible: false; text: "" }

    Item {
        objectName: "MsgRoot"
        x: 110
        y: 0
        width: 300
        height: 120

        ZImage {
            objectName: "ItemBg"
            width: 300
            height: 120
            color: Theme.c.surface
            radius: 30
        }
        ZImage { objectName: "MsgPic"; visible: false; width: 200; height: 200 }
        Text {
            objectName: "MsgText"
            // One line of the bubble text: shorter texts make a bubble as wide as themselves.
            property real minimumHeight: 62
            x: 20
            y: 20
            width: 820
            wrapMode: Text.Wrap
            color: Theme.c.ink
            font.pixelSize: 40 * Theme.fontScale
            text: ""
        }
        Item {
            objectName: "ExpandClose"
            y: 120
            width: 300
            height: 50
            Text { x: 12; anchors.verticalCenter: parent.verticalCenter; text: "轻点气泡展开更多操作"; color: Theme.c.placeholder; font.pixelSize: 28 * Theme.fontScale }
        }
        Item {
            objectName: "ExpandOpen"
            y: 120
            width: Math.min(800, leftItem.width - 130)
            height: 80
            visible: false
            // Four buttons a slot each; in a narrow chat the slots share what the row leaves.
            property real slot: width / 4

            Button {
                objectName: "CopyBtn"
                Accessible.name: "复制"
                x: 0 * parent.slot
                y: 10
                width: Math.min(180, parent.slot - 20)
                height: 64
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accentChip; radius: 32 }
                contentItem: Text { text: "复制"; color: Theme.c.accentText; font.pixelSize: 32 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
            Button {
                objectName: "ShareBtn"
                Accessible.name: "分享"
                x: 1 * parent.slot
                y: 10
                width: Math.min(180, parent.slot - 20)
                height: 64
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.greenSoft; radius: 32 }
                contentItem: Text { text: "分享"; color: Theme.c.greenText; font.pixelSize: 32 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
            Button {
                objectName: "VoiceBtn"
                Accessible.name: "朗读"
                x: 2 * parent.slot
                y: 10
                width: Math.min(180, parent.slot - 20)
                height: 64
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.orangeSoft; radius: 32 }
                contentItem: Text { text: "朗读"; color: Theme.c.orangeText; font.pixelSize: 32 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
            Button {
                objectName: "RegenBtn"
                Accessible.name: "重新生成"
                x: 3 * parent.slot
                y: 10
                width: Math.min(200, parent.slot - 0)
                height: 64
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.violetSoft; radius: 32 }
                contentItem: Text { text: "重新生成"; color: Theme.c.violetText; font.pixelSize: 32 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }
    }

    Item {
        objectName: "BtnBgRoot"
        x: 0
        y: 0
        width: 1080
        height: 280
        visible: false

        ZImage {
            objectName: "cardBg"
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            color: Theme.c.surface
            radius: 32
        }
        ZImage {
            objectName: "TitleIconBg"
            x: 60
            y: 24
            width: 84
            height: 84
            radius: 22
            color: Theme.c.accentSoft
            ZImage { objectName: "TitleIcon"; anchors.centerIn: parent; width: 60; height: 60; preserveAspect: true }
        }
        Text {
            objectName: "BtnTitle"
            x: 166
            y: 42
            width: 800
            elide: Text.ElideRight
            color: Theme.c.ink
            font.pixelSize: 42 * Theme.fontScale
            font.bold: true
            text: ""
        }
        Item {
            objectName: "DesBtnParent"
            x: 0
            y: 116
            width: 1080
            height: 120

            Button {
                objectName: "DesBtn"
                Accessible.name: "提问"
                x: 60
                y: 0
                width: 960
                height: 120
                background: Item {
                    ZImage { anchors.fill: parent; anchors.rightMargin: 60; anchors.bottomMargin: 8; color: Theme.c.answerGround; radius: 22 }
                }
                contentItem: Item {}

                Text {
                    objectName: "BtnDesTex"
                    x: 24
                    y: 12
                    width: 780
                    wrapMode: Text.Wrap
                    color: Theme.c.ink2
                    font.pixelSize: 36 * Theme.fontScale
                    text: ""
                }
                ZImage {
                    objectName: "BtnClickImg"
                    x: parent.width - 194
                    y: 4
                    width: 60
                    height: 60
                    source: "Sprites/round"
                    color: Theme.c.accent
                    Text { anchors.centerIn: parent; text: "问"; color: Theme.c.onAccent; font.pixelSize: 30 * Theme.fontScale; font.bold: true }
                }
            }
        }
    }
}
