// The creation screen of one template: the word count and the description above, the
// generate button below; after generating, the result panel takes the button's place with
// the whole text (scrollable) and the copy and share buttons.
import QtQuick
import Zarn

Item {
    objectName: "ChatAISecondView"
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
                    objectName: "ExitBtn"
                    Accessible.name: "返回"
                    x: 24
                    y: 82
                    width: 160
                    height: 84
                    background: Item {}
                    contentItem: Text { text: "‹ 返回"; color: "#4A5573"; font.pixelSize: 38; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Text {
                    objectName: "Title"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 95
                    width: parent.width - 440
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
            height: 780

            ZImage {
                objectName: "NumParent"
                x: 36
                y: 36
                width: parent.width - 72
                height: 216
                color: "#FFFFFF"
                radius: 30

                Text {
                    objectName: "numTitle"
                    x: 36
                    y: 28
                    text: "字数"
                    color: "#1F2A44"
                    font.pixelSize: 38
                    font.bold: true
                }
                ZImage { x: 36; y: 96; width: parent.width - 72; height: 96; color: "#F3F5FA"; radius: 24 }
                TextField {
                    objectName: "NumInput"
                    Accessible.name: "输入字数"
                    x: 60
                    y: 96
                    width: parent.width - 120
                    height: 96
                    font.pixelSize: 38
                    color: "#1F2A44"
                    placeholderText: ""
                    placeholderTextColor: "#A5ADBF"
                    inputMethodHints: Qt.ImhDigitsOnly
                    verticalAlignment: TextInput.AlignVCenter
                    background: Item {}
                }
            }

            ZImage {
                objectName: "ConentParent"
                x: 36
                y: 288
                width: parent.width - 72
                height: 470
                color: "#FFFFFF"
                radius: 30

                Text {
                    objectName: "contentTitle"
                    x: 36
                    y: 28
                    width: parent.width - 72
                    elide: Text.ElideRight
                    text: ""
                    color: "#1F2A44"
                    font.pixelSize: 38
                    font.bold: true
                }
                ZImage { x: 36; y: 96; width: parent.width - 72; height: 346; color: "#F3F5FA"; radius: 24 }
                TextArea {
                    objectName: "contentInput"
                    Accessible.name: "输入创作内容"
                    x: 60
                    y: 108
                    width: parent.width - 120
                    height: 322
                    clip: true
                    font.pixelSize: 38
                    color: "#1F2A44"
                    placeholderText: ""
                    placeholderTextColor: "#A5ADBF"
                    wrapMode: TextEdit.Wrap
                    background: Item {}
                }
            }
        }

        Item {
            objectName: "bottom"
            y: 980
            width: parent.width
            height: parent.height - 980

            Button {
                objectName: "generatorBtn"
                Accessible.name: "生成"
                x: 36
                y: 24
                width: parent.width - 72
                height: 130
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#4C7CF3"; radius: 65 }
                contentItem: Text { text: "立即生成"; color: "white"; font.pixelSize: 44; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }

            ZImage {
                objectName: "Content"
                x: 36
                y: 24
                width: parent.width - 72
                height: parent.height - 48
                color: "#FFFFFF"
                radius: 30
                visible: false

                Text {
                    objectName: "resultTitle"
                    x: 36
                    y: 28
                    text: "生成结果"
                    color: "#1F2A44"
                    font.pixelSize: 38
                    font.bold: true
                }

                Item {
                    objectName: "contentScrollViewRoot"
                    x: 36
                    y: 100
                    width: parent.width - 72
                    height: parent.height - 100 - 156

                    // The scroll area is the visible rectangle; its content holds the text.
                    Flickable {
                        id: viewport
                        objectName: "Viewport"
                        anchors.fill: parent
                        clip: true
                        contentWidth: width
                        Component.onCompleted: contentItem.objectName = "Content"

                        Text {
                            objectName: "generatorContent"
                            width: viewport.width
                            wrapMode: Text.Wrap
                            lineHeight: 1.25
                            color: "#1F2A44"
                            font.pixelSize: 38
                            text: ""
                        }
                    }
                }

                Button {
                    objectName: "CopyBtn"
                    Accessible.name: "复制"
                    x: 36
                    y: parent.height - 126
                    width: (parent.width - 120) / 3
                    height: 96
                    background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#E8EEFD"; radius: 48 }
                    contentItem: Text { text: "复制全文"; color: "#4C7CF3"; font.pixelSize: 36; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Button {
                    objectName: "ShareBtn"
                    Accessible.name: "分享"
                    x: 60 + (parent.width - 120) / 3
                    y: parent.height - 126
                    width: (parent.width - 120) / 3
                    height: 96
                    background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#E6F7EF"; radius: 48 }
                    contentItem: Text { text: "分享"; color: "#1FA971"; font.pixelSize: 36; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Button {
                    objectName: "RegenBtn"
                    Accessible.name: "重新生成"
                    x: 84 + 2 * (parent.width - 120) / 3
                    y: parent.height - 126
                    width: (parent.width - 120) / 3
                    height: 96
                    background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#EFEAFD"; radius: 48 }
                    contentItem: Text { text: "重新生成"; color: "#7A4CF3"; font.pixelSize: 36; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
            }
        }
    }
}
