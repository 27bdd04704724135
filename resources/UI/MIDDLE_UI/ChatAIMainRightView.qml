// The expert tab: one row per expert, each row a button with the expert's icon, title and
// description, and a button of its own to start the chat.
import QtQuick
import Zarn
import "../Items"

Item {
    objectName: "ChatAIMainRightView"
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

                // Left of the tab shell's 福利 (parent.width - 336).
                BarTitle {
                    objectName: "title"
                    roomLeft: 28
                    roomRight: parent.width - 344
                    text: "专家对话"
                    color: Theme.c.ink
                    font.pixelSize: 52 * Theme.fontScale
                }
                ZImage { y: parent.height - 2; width: parent.width; height: 2; color: Theme.c.line }
            }
        }

        Item {
            objectName: "Middle"
            // The list's rows are the phone's width: centred in a wider window.
            x: (parent.width - width) / 2
            y: 200
            width: Math.min(parent.width, Metrics.phoneWidth)
            height: parent.height - 200

            Text {
                x: 48
                y: 36
                text: "各领域专家，为您答疑解惑"
                color: Theme.c.ink3
                font.pixelSize: 34 * Theme.fontScale
            }

            Flickable {
                objectName: "ScrollViewRoot"
                y: 100
                width: parent.width
                height: parent.height - 100
                clip: true

                property list<Component> itemTemplates: [
                    Component {
                        Button {
                            objectName: "ProItem"
                            Accessible.name: "咨询"
                            width: parent ? parent.width : Metrics.phoneWidth
                            // A narrow row keeps the name whole by giving up margin.
                            property bool compact: width < 900
                            height: 244
                            background: Item {
                                ZImage {
                                    anchors.fill: parent
                                    anchors.leftMargin: 36
                                    anchors.rightMargin: 36
                                    anchors.topMargin: 12
                                    anchors.bottomMargin: 12
                                    color: Theme.c.surface
                                    radius: 30
                                }
                            }
                            contentItem: Item {}

                            ZImage {
                                objectName: "iconBg"
                                x: parent.compact ? 36 : 72
                                y: 52
                                width: 140
                                height: 140
                                radius: 70
                                color: Theme.c.accentSoft
                            }
                            ZImage {
                                objectName: "mIcon"
                                x: parent.compact ? 50 : 86
                                y: 66
                                width: 112
                                height: 112
                                preserveAspect: true
                            }
                            Text {
                                objectName: "mNameText"
                                x: parent.compact ? 200 : 246
                                y: 55
                                width: parent.width - x - (parent.compact ? 210 : 276)
                                elide: Text.ElideRight
                                color: Theme.c.ink
                                font.pixelSize: 44 * Theme.fontScale
                                font.bold: true
                                text: ""
                            }
                            Text {
                                objectName: "mDescText"
                                x: parent.compact ? 200 : 246
                                y: 121
                                width: parent.width - x - (parent.compact ? 210 : 276)
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Theme.c.ink3
                                font.pixelSize: 32 * Theme.fontScale
                                text: ""
                            }
                            Button {
                                objectName: "mButton"
                                Accessible.name: "咨询"
                                x: parent.width - (parent.compact ? 36 : 72) - width
                                y: 84
                                width: parent.compact ? 150 : 176
                                height: 76
                                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 38 }
                                contentItem: Text { text: "咨询"; color: Theme.c.onAccent; font.pixelSize: 34 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                            }
                        }
                    }
                ]
            }
        }
    }
}
