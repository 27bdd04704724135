// The membership store: who you are, the plans, the ticker of recent subscribers, and the
// pay button.
import QtQuick
import Zarn

Item {
    objectName: "UserSubsView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        color: "#1B1C2B"
        raycastTarget: true

        Item {
            objectName: "Top"
            width: parent.width
            height: 200
            Item {
                objectName: "titleBg"
                anchors.fill: parent
                Button {
                    objectName: "backBtn"
                    Accessible.name: "返回"
                    x: 30; y: 60; width: 120; height: 120
                    background: Item {}
                    contentItem: Text { text: "‹"; color: "white"; font.pixelSize: 90; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Text { anchors.horizontalCenter: parent.horizontalCenter; y: 80; text: "开通会员"; color: "#FFE04F"; font.pixelSize: 56; font.bold: true }
            }
        }

        // The phone's width, centred in a wider window.
        Item {
            objectName: "Mid"
            x: (parent.width - width) / 2
            y: 200
            width: Math.min(parent.width, Metrics.phoneWidth)
            height: parent.height - 200 - 260
            Item {
                id: plansRoot
                objectName: "ScrollViewRoot"
                anchors.fill: parent
                clip: true
                // The plans scroll when the window is shorter than they are; the viewport
                // stays this root's child for paths.
                Flickable {
                    id: plansScroller
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: 1900
                    boundsBehavior: Flickable.StopAtBounds
                }
                Item {
                    objectName: "Viewport"
                    property Item zHolder: plansRoot
                    parent: plansScroller.contentItem
                    width: plansRoot.width
                    height: 1900
                    Item {
                        objectName: "Content"
                        width: parent.width
                        height: 1900

                        Item {
                            objectName: "UserInfo"
                            x: 40; y: 20; width: parent.width - 80; height: 330
                            ZImage {
                                objectName: "HeadBg"
                                anchors.fill: parent
                                radius: 36
                                color: "#2C2E45"
                                ZImage { objectName: "Icon"; x: 40; y: 50; width: 150; height: 150; radius: 75; color: "#4A4D6A" }
                                Text { objectName: "name"; x: 220; y: 50; text: "游客"; color: "white"; font.pixelSize: 50; font.bold: true }
                                Text { objectName: "idTex"; x: 220; y: 125; text: ""; color: "#A8ABC7"; font.pixelSize: 34 }
                                Text { id: info; objectName: "info"; x: 40; y: 240; text: ""; color: "#FFE04F"; font.pixelSize: 38 }
                                // Beside the membership line where both fit, else on the line above it.
                                Text { objectName: "suanli"; x: parent.width - 380; y: info.implicitWidth + implicitWidth + 120 > parent.width ? 178 : 240; width: 340; horizontalAlignment: Text.AlignRight; text: ""; color: "#FFE04F"; font.pixelSize: 38; font.bold: true }
                            }
                        }

                        Item {
                            objectName: "SubsUserInfo"
                            x: 40; y: 380; width: parent.width - 80; height: 110
                            clip: true
                            ZImage { anchors.fill: parent; radius: 55; color: "#26283C" }
                            Item {
                                objectName: "runItem"
                                x: 1020; y: 15; width: 900; height: 80
                                ZImage {
                                    objectName: "headBg"
                                    width: 80; height: 80; radius: 40; color: "#4A4D6A"; clip: true
                                    ZImage { objectName: "head"; anchors.fill: parent; radius: 40 }
                                }
                                Text { objectName: "infoTex"; x: 100; width: 800; height: 80; verticalAlignment: Text.AlignVCenter; text: ""; color: "#E9E9F2"; font.pixelSize: 36; elide: Text.ElideRight }
                            }
                        }

                        Item {
                            objectName: "SubsBtnParent"
                            x: 0; y: 520; width: parent.width; height: 1340
                            Item {
                                objectName: "Scroll View"
                                anchors.fill: parent
                                Item {
                                    objectName: "Viewport"
                                    anchors.fill: parent
                                    Column {
                                        objectName: "Content"
                                        x: 40
                                        width: parent.width - 80
                                        spacing: 30
                                        // The entry template; the entries are made from UI/Items/SubsItem.
                                        Item { objectName: "subsItem"; width: parent.width; height: 230; visible: false }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // Why nothing can be bought right now (no plans, an order that failed), with a retry.
        ZImage {
            objectName: "Notice"
            visible: false
            x: (parent.width - Math.min(parent.width, Metrics.phoneWidth)) / 2 + 40
            y: parent.height - 260 - 190; width: Math.min(parent.width, Metrics.phoneWidth) - 80; height: 170
            radius: 36
            color: "#3A2E3E"
            raycastTarget: true
            Text { objectName: "Text"; x: 40; width: parent.width - 360; height: parent.height; verticalAlignment: Text.AlignVCenter; wrapMode: Text.Wrap; text: ""; color: "white"; font.pixelSize: 36 }
            Button {
                objectName: "RetryBtn"
                Accessible.name: "重试"
                x: parent.width - 280; y: 30; width: 240; height: 110
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#4C7CF3"; radius: 55 }
                contentItem: Text { text: "重试"; color: "white"; font.pixelSize: 40; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }

        Item {
            objectName: "Bottom"
            x: (parent.width - width) / 2
            y: parent.height - 260
            width: Math.min(parent.width, Metrics.phoneWidth)
            height: 260
            Button {
                objectName: "SubsBtn"
                Accessible.name: "立即开通"
                x: 60; y: 50; width: parent.width - 120; height: 150
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: parent.enabled ? "#FFE04F" : "#8C8350"; radius: 75 }
                contentItem: Text { text: "立即开通"; color: "#1B1C2B"; font.pixelSize: 52; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }
    }
}
