// A server pop-up: a centred card with the title, the hyperlink content, the freeze line
// and the buttons in a row, over a dimmed screen that takes every touch; the close control
// at the top right when no button closes it.
import QtQuick
import Zarn
import "../Items"

Item {
    objectName: "PopUpView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        anchors.fill: parent
        color: Theme.c.scrim
        raycastTarget: true
    }

    ZImage {
        objectName: "bg"
        width: Math.min(960, parent.width - 60)
        height: buttons.y + buttons.height + 70
        anchors.centerIn: parent
        color: Theme.c.surface
        radius: 44
        raycastTarget: true

        // Top to bottom; a hidden part takes no room.
        readonly property real gap: 44
        readonly property real inner: width - 140

        // The way out of a pop-up whose buttons do not close it (or that has none).
        Button {
            objectName: "CloseBtn"
            Accessible.name: "关闭"
            visible: false
            x: parent.width - 120
            y: 24
            z: 1
            width: 90
            height: 90
            flat: true
            background: Item {}
            contentItem: Text { text: "✕"; color: Theme.c.hint; font.pixelSize: 50 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        Item {
            id: title
            objectName: "Title"
            x: 70
            y: 70
            width: parent.inner
            height: 80
            Text {
                objectName: "title"
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: ""
                color: Theme.c.ink
                font.pixelSize: 54 * Theme.fontScale
                font.bold: true
            }
        }

        Item {
            id: links
            objectName: "HyperLinkView"
            x: 70
            y: title.visible ? title.y + title.height + parent.gap : title.y
            width: parent.inner
            height: 200
            // The area shrinks to a shorter list; the list scrolls above contentSizeY.
            property bool fitHeight: true
            property real contentSizeY: 800

            Flickable {
                id: scrollRoot
                objectName: "ScrollView"
                width: parent.width
                height: parent.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Item {
                    id: viewport
                    objectName: "Viewport"
                    anchors.fill: parent
                }
                HyperLinkItem {
                    objectName: "Item"
                    visible: false
                }
                // Where the shown part lies in the whole list; the view shows it only when the list scrolls.
                Item {
                    id: scrollbar
                    objectName: "Scrollbar"
                    x: scrollRoot.width - width
                    width: 10
                    height: scrollRoot.height
                    ZImage {
                        x: 2
                        y: 2 + Math.min(Math.max(scrollRoot.visibleArea.yPosition, 0), 1 - handleRatio) * (parent.height - 4)
                        width: 6
                        height: handleRatio * (parent.height - 4)
                        radius: 3
                        color: Theme.c.scrollHandle
                        opacity: 0.75
                        property real handleRatio: Math.min(1, Math.max(scrollRoot.visibleArea.heightRatio, parent.width / Math.max(parent.height, 1)))
                    }
                }
                Component.onCompleted: {
                    viewport.parent = scrollRoot;
                    scrollbar.parent = scrollRoot;
                    contentItem.objectName = "Content";
                    contentItem.parent = viewport;
                }
            }
        }

        Row {
            id: freeze
            objectName: "FreezeAbout"
            anchors.horizontalCenter: parent.horizontalCenter
            y: links.visible ? links.y + links.height + parent.gap : links.y
            spacing: 12
            Text {
                objectName: "desText"
                text: "解禁时间:"
                color: Theme.c.dangerText
                font.pixelSize: 38 * Theme.fontScale
                font.bold: true
            }
            Text {
                objectName: "FreezeTime"
                text: ""
                color: Theme.c.dangerText
                font.pixelSize: 38 * Theme.fontScale
            }
        }

        Row {
            id: buttons
            objectName: "Btnparent"
            anchors.horizontalCenter: parent.horizontalCenter
            y: freeze.visible ? freeze.y + freeze.height + parent.gap * 0.75 : freeze.y
            spacing: 20
            PopUpBtn {
                objectName: "rightBtn"
                visible: false
            }
        }
    }
}
