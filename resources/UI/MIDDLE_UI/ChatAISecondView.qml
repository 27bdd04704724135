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
        id: bg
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
                    objectName: "ExitBtn"
                    Accessible.name: "返回"
                    x: 24
                    y: 82
                    width: 160
                    height: 84
                    background: Item {}
                    contentItem: Text { text: "‹ 返回"; color: Theme.c.ink2; font.pixelSize: 38 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Text {
                    objectName: "Title"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 95
                    width: parent.width - 440
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: ""
                    color: Theme.c.ink
                    font.pixelSize: 52 * Theme.fontScale
                    font.bold: true
                }
                ZImage { y: parent.height - 2; width: parent.width; height: 2; color: Theme.c.line }
            }
        }

        // The inputs and the result below the title bar; a window too short for both
        // scrolls them.
        Flickable {
            id: scroller
            y: 200
            width: parent.width
            height: parent.height - 200
            contentWidth: width
            contentHeight: Math.max(height, 780 + 640)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
        }

        Item {
            objectName: "Middle"
            property Item zHolder: bg
            parent: scroller.contentItem
            x: (parent.width - width) / 2
            y: 0
            width: Metrics.column(parent.width)
            height: 780

            ZImage {
                objectName: "NumParent"
                x: 36
                y: 36
                width: parent.width - 72
                height: 216
                color: Theme.c.surface
                radius: 30

                Text {
                    objectName: "numTitle"
                    x: 36
                    y: 28
                    text: "字数"
                    color: Theme.c.ink
                    font.pixelSize: 38 * Theme.fontScale
                    font.bold: true
                }
                ZImage { x: 36; y: 96; width: parent.width - 72; height: 96; color: Theme.c.chatGround; radius: 24 }
                TextField {
                    objectName: "NumInput"
                    Accessible.name: "输入字数"
                    x: 60
                    y: 96
                    width: parent.width - 120
                    height: 96
                    font.pixelSize: 38 * Theme.fontScale
                    color: Theme.c.ink
                    placeholderText: ""
                    placeholderTextColor: Theme.c.placeholder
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
                color: Theme.c.surface
                radius: 30

                Text {
                    objectName: "contentTitle"
                    x: 36
                    y: 28
                    width: parent.width - 72
                    elide: Text.ElideRight
                    text: ""
                    color: Theme.c.ink
                    font.pixelSize: 38 * Theme.fontScale
                    font.bold: true
                }
                ZImage { x: 36; y: 96; width: parent.width - 72; height: 346; color: Theme.c.chatGround; radius: 24 }
                TextArea {
                    objectName: "contentInput"
                    Accessible.name: "输入创作内容"
                    x: 60
                    y: 108
                    width: parent.width - 120
                    height: 322
                    clip: true
                    font.pixelSize: 38 * Theme.fontScale
                    color: Theme.c.ink
                    placeholderText: ""
                    placeholderTextColor: Theme.c.placeholder
                    wrapMode: TextEdit.Wrap
                    background: Item {}
                }
            }
        }

        Item {
            objectName: "bottom"
            property Item zHolder: bg
            parent: scroller.contentItem
            x: (parent.width - width) / 2
            y: 780
            width: Metrics.column(parent.width)
            height: scroller.contentHeight - 780

            Button {
                objectName: "generatorBtn"
                Accessible.name: "生成"
                x: 36
                y: 24
                width: parent.width - 72
                height: 130
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 65 }
                contentItem: Text { text: "立即生成"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }

            ZImage {
                objectName: "Content"
                x: 36
                y: 24
                width: parent.width - 72
                height: parent.height - 48
                color: Theme.c.surface
                radius: 30
                visible: false

                Text {
                    objectName: "resultTitle"
                    x: 36
                    y: 28
                    text: "生成结果"
                    color: Theme.c.ink
                    font.pixelSize: 38 * Theme.fontScale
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
                            color: Theme.c.ink
                            font.pixelSize: 38 * Theme.fontScale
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
                    background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accentChip; radius: 48 }
                    contentItem: Text { text: "复制全文"; color: Theme.c.accentText; font.pixelSize: 36 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Button {
                    objectName: "ShareBtn"
                    Accessible.name: "分享"
                    x: 60 + (parent.width - 120) / 3
                    y: parent.height - 126
                    width: (parent.width - 120) / 3
                    height: 96
                    background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.greenSoft; radius: 48 }
                    contentItem: Text { text: "分享"; color: Theme.c.greenText; font.pixelSize: 36 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Button {
                    objectName: "RegenBtn"
                    Accessible.name: "重新生成"
                    x: 84 + 2 * (parent.width - 120) / 3
                    y: parent.height - 126
                    width: (parent.width - 120) / 3
                    height: 96
                    background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.violetSoft; radius: 48 }
                    contentItem: Text { text: "重新生成"; color: Theme.c.violetText; font.pixelSize: 36 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
            }
        }
    }
}
