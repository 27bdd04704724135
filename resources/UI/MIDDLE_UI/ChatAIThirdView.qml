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
        anchors.bottomMargin: 170
        color: "#F3F5FA"
        raycastTarget: true

        Item {
            objectName: "Top"
            width: parent.width
            height: 200

            ZImage {
                objectName: "titleBg"
                anchors.fill: parent
                color: "#FFFFFF"

                Button {
                    objectName: "backBtn"
                    Accessible.name: "返回"
                    x: 24
                    y: 82
                    width: 160
                    height: 84
                    background: Item {}
                    contentItem: Text { text: "‹ 返回"; color: "#4A5573"; font.pixelSize: 38; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Button {
                    objectName: "NewConvBtn"
                    Accessible.name: "新对话"
                    x: 184
                    y: 82
                    width: 150
                    height: 84
                    background: Item {}
                    contentItem: Text { text: "新对话"; color: "#4A5573"; font.pixelSize: 38; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Text {
                    objectName: "titleTex"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 95
                    width: parent.width - 700
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: ""
                    color: "#1F2A44"
                    font.pixelSize: 52
                    font.bold: true
                }
                ZImage { y: parent.height - 2; width: parent.width; height: 2; color: "#E3E7F0" }
            }
        }

        Item {
            objectName: "Middle"
            y: 200
            width: parent.width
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

        ZImage {
            objectName: "continueBg"
            x: 40
            y: bottomPanel.y - 130
            width: parent.width - 80
            height: 110
            color: "#FFFFFF"
            radius: 55
            visible: false

            Text { x: 40; anchors.verticalCenter: parent.verticalCenter; text: "回答未完，是否继续？"; color: "#4A5573"; font.pixelSize: 34 }
            Button {
                objectName: "newChatBtn"
                Accessible.name: "新对话"
                x: parent.width - 440
                y: 15
                width: 190
                height: 80
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#EEF1F7"; radius: 40 }
                contentItem: Text { text: "新对话"; color: "#4A5573"; font.pixelSize: 34; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
            Button {
                objectName: "continueBtn"
                Accessible.name: "继续"
                x: parent.width - 230
                y: 15
                width: 190
                height: 80
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#4C7CF3"; radius: 40 }
                contentItem: Text { text: "继续"; color: "white"; font.pixelSize: 34; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }

        // Grows upwards with the question's lines: its bottom edge stays put, the input
        // stays in its middle and the send button at its foot.
        ZImage {
            id: bottomPanel
            objectName: "Bottom"
            property point anchorMin: Qt.point(0, 0)
            property point anchorMax: Qt.point(0, 0)
            property point pivot: Qt.point(0, 0)
            y: parent.height - 190
            width: parent.width
            height: 190
            color: "#FFFFFF"
            raycastTarget: true

            ZImage { width: parent.width; height: 2; color: "#E3E7F0" }
            ZImage {
                x: 36
                y: 30
                width: parent.width - 230
                height: parent.height - 60
                color: "#F3F5FA"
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
                font.pixelSize: 40
                color: "#1F2A44"
                placeholderText: "请输入您想咨询的问题…"
                placeholderTextColor: "#A5ADBF"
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
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#4C7CF3"; radius: 36 }
                contentItem: Text { objectName: "SendText"; text: "发送"; color: "white"; font.pixelSize: 38; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }
    }
}
