// The main chat: title bar, the message list (assistant bubbles and preset cards on the
// left, the user's bubbles on the right), the continue panel and the question input.
import QtQuick
import Zarn
import "../Items"

Item {
    objectName: "ChatAIMainView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        id: bg
        objectName: "bg"
        anchors.fill: parent
        // Above the tab bar; beside the tab rail in a wide window.
        anchors.bottomMargin: Metrics.rail(parent.width) ? 0 : Metrics.barHeight
        // Beside the conversation list too in a wider one.
        readonly property bool beside: Metrics.panel(parent.width)
        anchors.leftMargin: (Metrics.rail(parent.width) ? Metrics.railWidth : 0) + (beside ? Metrics.panelWidth : 0)
        color: Theme.c.chatGround
        raycastTarget: true

        Item {
            objectName: "Top"
            width: parent.width
            height: 200

            Button {
                objectName: "RefreshBtn"
                Accessible.name: "刷新"
                visible: false
                width: 1
                height: 1
                background: Item {}
            }

            ZImage {
                objectName: "titleBg"
                anchors.fill: parent
                color: Theme.c.surface

                // Between 开通会员 and the tab shell's 福利 (parent.width - 336).
                BarTitle {
                    objectName: "title"
                    roomLeft: 346
                    roomRight: parent.width - 344
                    text: "Zarn 智能助手"
                    color: Theme.c.ink
                    font.pixelSize: 52 * Theme.fontScale
                }

                Button {
                    objectName: "SubsBtn"
                    Accessible.name: "开通会员"
                    x: 36
                    y: 82
                    width: 190
                    height: 84
                    background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.amberSoft; radius: 42 }
                    contentItem: Text { text: "开通会员"; color: Theme.c.amberText; font.pixelSize: 34 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }

                Button {
                    objectName: "HistoryBtn"
                    Accessible.name: "对话记录"
                    // The list stands beside the chat: no button to open it.
                    visible: !bg.beside
                    x: 236
                    y: 82
                    width: 110
                    height: 84
                    background: Item {}
                    contentItem: Text { text: "记录"; color: Theme.c.ink2; font.pixelSize: 36 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }

                Button {
                    objectName: "SettingBtn"
                    Accessible.name: "设置"
                    x: parent.width - 136
                    y: 82
                    width: 100
                    height: 84
                    background: Item {}
                    contentItem: Text { text: "设置"; color: Theme.c.ink2; font.pixelSize: 36 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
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
            height: parent.height - 200

            Flickable {
                objectName: "ChatScrollView"
                width: parent.width
                height: inputBg.y
                clip: true
                property list<Component> itemTemplates: [
                    Component {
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
                    },
                    Component {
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
                    }
                ]
            }

            ContinuePanel {
                objectName: "continueBg"
                x: 40
                bottomEdge: inputBg.y - 20
                width: parent.width - 80
            }

            // Grows upwards with the question's lines: its bottom edge stays put, the
            // input stays in its middle and the send button at its foot.
            ZImage {
                id: inputBg
                objectName: "msgInputBg"
                property point anchorMin: Qt.point(0, 0)
                property point anchorMax: Qt.point(0, 0)
                property point pivot: Qt.point(0, 0)
                y: parent.height - 190
                width: parent.width
                height: 190
                color: Theme.c.surface
                raycastTarget: true

                ZImage { width: parent.width; height: 2; color: Theme.c.line }
                ZImage { x: 36; y: 30; width: parent.width - 230; height: parent.height - 60; color: Theme.c.chatGround; radius: 36 }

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
                    placeholderText: "请输入您的问题…"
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
}
