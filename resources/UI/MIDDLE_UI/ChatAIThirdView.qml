// The chat with one expert: the expert's title with a back button, the message list
// (assistant bubbles on the left, the user's on the right), the continue panel and the
// question input.
import QtQuick
import Zarn
import "../Items"

Item {
    objectName: "ChatAIThirdView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        // Above the tab bar; beside the tab rail in a wide window.
        anchors.bottomMargin: Metrics.rail(parent.width) ? 0 : Metrics.barHeight
        anchors.leftMargin: Metrics.rail(parent.width) ? Metrics.railWidth : 0
        color: Theme.c.chatGround
        raycastTarget: true

        Item {
            objectName: "Top"
            width: parent.width
            height: 200

            ZImage {
                objectName: "titleBg"
                anchors.fill: parent
                color: Theme.c.surface

                Button {
                    objectName: "backBtn"
                    Accessible.name: "返回"
                    x: 24
                    y: 82
                    width: 160
                    height: 84
                    background: Item {}
                    contentItem: Text { text: "‹ 返回"; color: Theme.c.ink2; font.pixelSize: 38 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Button {
                    objectName: "NewConvBtn"
                    Accessible.name: "新对话"
                    x: 184
                    y: 82
                    width: 150
                    height: 84
                    background: Item {}
                    contentItem: Text { text: "新对话"; color: Theme.c.ink2; font.pixelSize: 38 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                // Between 新对话 and the tab shell's 福利 (parent.width - 336).
                BarTitle {
                    objectName: "titleTex"
                    roomLeft: 344
                    roomRight: parent.width - 344
                    text: ""
                    color: Theme.c.ink
                    font.pixelSize: 52 * Theme.fontScale
                }
                ZImage { y: parent.height - 2; width: parent.width; height: 2; color: Theme.c.line }
            }
        }

        // The white of the input bar across the whole width, under the chat's column.
        ZImage { y: parent.height - 190; width: parent.width; height: 190; color: Theme.c.surface }

        // The chat's column: the phone's width and more, up to a readable width, centred.
        Item {
            objectName: "Middle"
            x: (parent.width - width) / 2
            y: 200
            width: Metrics.column(parent.width)
            height: bottomPanel.y - 200

            Flickable {
                objectName: "ChatScrollView"
                anchors.fill: parent
                clip: true
                property list<Component> itemTemplates: [
                    Component { ChatLeftItem {} },
                    Component { ChatRightItem {} }
                ]
            }
        }

        ContinuePanel {
            objectName: "continueBg"
            x: bottomPanel.x + 40
            bottomEdge: bottomPanel.y - 20
            width: bottomPanel.width - 80
        }

        // Grows upwards with the question's lines: its bottom edge stays put, the input
        // stays in its middle and the send button at its foot.
        ZImage {
            id: bottomPanel
            objectName: "Bottom"
            property point anchorMin: Qt.point(0, 0)
            property point anchorMax: Qt.point(0, 0)
            property point pivot: Qt.point(0, 0)
            x: (parent.width - width) / 2
            y: parent.height - 190
            width: Metrics.column(parent.width)
            height: 190
            color: Theme.c.surface
            raycastTarget: true

            ZImage { width: parent.width; height: 2; color: Theme.c.line }
            ZImage {
                x: 36
                y: 30
                width: parent.width - 230
                height: parent.height - 60
                color: Theme.c.chatGround
                radius: 36
            }

            TextArea {
                objectName: "msgInput"
                Accessible.name: "输入问题"
                property point anchorMin: Qt.point(0, 0.5)
                property point anchorMax: Qt.point(0, 0.5)
                property point pivot: Qt.point(0, 0.5)
                x: 56
                y: 36
                width: parent.width - 270
                height: 118
                font.pixelSize: 40 * Theme.fontScale
                color: Theme.c.ink
                placeholderText: "请输入您想咨询的问题…"
                placeholderTextColor: Theme.c.placeholder
                wrapMode: TextEdit.Wrap
                background: Item {}
            }

            Button {
                objectName: "SendBtn"
                Accessible.name: "发送"
                x: parent.width - 172
                y: parent.height - 155
                width: 136
                height: 120
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 36 }
                contentItem: Text { objectName: "SendText"; text: "发送"; color: Theme.c.onAccent; font.pixelSize: 38 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }
    }
}
