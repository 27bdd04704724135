// The creation tab: the title bar with the membership button, and the templates three to
// a row. Each row of the list is one "GridRow" item; each of its tiles is a button with the
// template's icon, title and description.
import QtQuick
import Zarn
import "../Items"

Item {
    objectName: "ChatAIMainMidView"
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

                // Between 开通会员 and the tab shell's 福利 (parent.width - 336).
                BarTitle {
                    objectName: "title"
                    roomLeft: 234
                    roomRight: parent.width - 344
                    text: "AI创作"
                    color: Theme.c.ink
                    font.pixelSize: 52 * Theme.fontScale
                }
                ZImage { y: parent.height - 2; width: parent.width; height: 2; color: Theme.c.line }
            }

            Button {
                objectName: "subsBtn"
                Accessible.name: "开通会员"
                x: 36
                y: 82
                width: 190
                height: 84
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.amberSoft; radius: 42 }
                contentItem: Text { text: "开通会员"; color: Theme.c.amberText; font.pixelSize: 34 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }

        Item {
            objectName: "Middle"
            y: 200
            width: parent.width
            height: parent.height - 200

            Text {
                x: 48
                y: 36
                text: "选择一个模板，输入要求，一键生成"
                color: Theme.c.ink3
                font.pixelSize: 34 * Theme.fontScale
            }

            // The scroll area is its own mask: "Viewport" is the visible rectangle and
            // "Content" the moving content inside it, where the rows are placed.
            Flickable {
                id: scrollRoot
                objectName: "ScrollViewRoot"
                y: 100
                width: parent.width
                height: parent.height - 100
                clip: true

                Item {
                    id: viewport
                    objectName: "Viewport"
                    anchors.fill: parent
                }
                Component.onCompleted: {
                    viewport.parent = scrollRoot;
                    contentItem.objectName = "Content";
                    contentItem.parent = viewport;
                }

                property list<Component> itemTemplates: [
                    Component {
                        Item {
                            objectName: "GridRow"
                            width: 1080
                            height: 404

                            Repeater {
                                model: 3
                                Button {
                                    objectName: "GridItem" + index
                                    // The template's title, as the tile shows it.
                                    Accessible.name: tileName.text
                                    readonly property real gap: 24
                                    x: 36 + index * (width + gap)
                                    y: 0
                                    width: (parent.width - 72 - 2 * gap) / 3
                                    height: 380
                                    background: ZImage { color: Theme.c.surface; radius: 30 }
                                    contentItem: Item {}

                                    ZImage {
                                        objectName: "iconBg"
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        y: 40
                                        width: 132
                                        height: 132
                                        radius: 36
                                        color: Theme.c.accentSoft
                                    }
                                    ZImage {
                                        objectName: "mIcon"
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        y: 54
                                        width: 104
                                        height: 104
                                        preserveAspect: true
                                    }
                                    Text {
                                        id: tileName
                                        objectName: "mNameText"
                                        x: 16
                                        y: 196
                                        width: parent.width - 32
                                        horizontalAlignment: Text.AlignHCenter
                                        elide: Text.ElideRight
                                        color: Theme.c.ink
                                        font.pixelSize: 40 * Theme.fontScale
                                        font.bold: true
                                        text: ""
                                    }
                                    Text {
                                        objectName: "mDescText"
                                        x: 20
                                        y: 256
                                        width: parent.width - 40
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        color: Theme.c.tabOff
                                        font.pixelSize: 30 * Theme.fontScale
                                        text: ""
                                    }
                                }
                            }
                        }
                    }
                ]
            }
        }
    }
}
