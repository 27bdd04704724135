// What the ad SDK shows over the app on the desktop: the rewarded video player, a banner
// strip and the interstitial. The ad SDK stand-in decides what is up; this only lays it out.
import QtQuick
import Zarn

Item {
    objectName: "Native"
    width: 1080
    height: 2340

    component AdButton: Button {
        property color tint: "#FFFFFF"
        property color ink: "#111111"
        property string label: ""
        Accessible.name: label
        height: 120
        background: ZImage { color: parent.tint; radius: 60 }
        contentItem: Text {
            text: parent.label; color: parent.ink; font.pixelSize: 44; font.bold: true
            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
        }
    }

    // The rewarded video: a muted looping animation in place of the creative, the phone's
    // width centred in a wider window, black across the whole window.
    Item {
        objectName: "RewardVideo"
        x: (parent.width - width) / 2
        width: Math.min(parent.width, Metrics.phoneWidth)
        height: parent.height
        visible: false

        ZImage { x: -parent.x; width: parent.parent.width; height: parent.height; color: "#000000"; raycastTarget: true }

        Button {
            objectName: "Creative"
            Accessible.name: "广告内容"
            anchors.fill: parent
            background: Item {}
            Item {
                anchors.fill: parent
                Rectangle {
                    id: stage
                    width: Math.min(860, parent.width - 60); height: width; radius: 80
                    anchors.centerIn: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "#3A7BFF" }
                        GradientStop { position: 1.0; color: "#8A3CFF" }
                    }
                    Rectangle {
                        id: ball
                        width: 220; height: 220; radius: 110
                        color: "#FFD54A"
                        y: (stage.height - height) / 2
                        // From side to side of the stage, however wide it is.
                        property real travel: 0
                        x: 60 + travel * (stage.width - 280)
                        SequentialAnimation on travel {
                            loops: Animation.Infinite
                            running: true
                            NumberAnimation { from: 0; to: 1; duration: 1400; easing.type: Easing.InOutQuad }
                            NumberAnimation { from: 1; to: 0; duration: 1400; easing.type: Easing.InOutQuad }
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: stage.height - 200
                        text: "智能助手 · 演示视频"
                        color: "white"; font.pixelSize: 52; font.bold: true
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: stage.bottom; anchors.topMargin: 50
                    text: "静音播放"
                    color: "#BBBBBB"; font.pixelSize: 38
                }
            }
        }

        ZImage {
            objectName: "AdLabel"
            x: 40; y: 60; width: 120; height: 64; radius: 12
            color: "#66000000"
            Text { anchors.centerIn: parent; text: "广告"; color: "white"; font.pixelSize: 36 }
        }

        Button {
            objectName: "CountDown"
            Accessible.name: countDownLabel.text !== "" ? countDownLabel.text : "倒计时"
            x: parent.width - 520; y: 50; width: 480; height: 88
            background: ZImage { color: "#80000000"; radius: 44 }
            contentItem: Text {
                id: countDownLabel
                objectName: "Label"
                text: ""
                color: "white"; font.pixelSize: 38
                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
            }
        }

        Button {
            objectName: "CloseBtn"
            Accessible.name: "关闭广告"
            x: parent.width - 160; y: 50; width: 110; height: 110
            visible: false
            background: ZImage { color: "#CC000000"; radius: 55 }
            contentItem: Text {
                text: "✕"; color: "white"; font.pixelSize: 56
                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
            }
        }

        // Closing before the end asks first.
        ZImage {
            objectName: "ConfirmClose"
            x: -parent.x
            width: parent.parent.width
            height: parent.height
            visible: false
            color: "#99000000"
            raycastTarget: true
            ZImage {
                width: Math.min(860, parent.width - 60); height: 520; radius: 40
                anchors.centerIn: parent
                color: "#FFFFFF"
                Text {
                    y: 110; width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "关闭广告将无法获得奖励"
                    color: "#1F2A44"; font.pixelSize: 50; font.bold: true
                }
            }
        }
        AdButton {
            objectName: "ConfirmCloseBtn"
            visible: false
            x: parent.width / 2 - 30 - width; y: parent.height / 2 + 80; width: Math.min(350, parent.width / 2 - 90)
            tint: "#EEEEEE"; label: "关闭广告"
        }
        AdButton {
            objectName: "CancelCloseBtn"
            visible: false
            x: parent.width / 2 + 30; y: parent.height / 2 + 80; width: Math.min(350, parent.width / 2 - 90)
            tint: "#3A7BFF"; ink: "white"; label: "继续观看"
        }
    }

    // A banner strip at the top or the bottom, of the height the app asked for.
    Button {
        objectName: "Banner"
        Accessible.name: "横幅广告"
        property real stripRatio: 0.3
        property bool atTop: false
        visible: false
        width: parent.width
        height: parent.width * stripRatio
        y: atTop ? 0 : parent.height - height
        background: Rectangle {
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#FFEFD5" }
                GradientStop { position: 1.0; color: "#FFD1A8" }
            }
        }
        contentItem: Item {
            Text {
                anchors.centerIn: parent
                text: "横幅广告 · 演示"
                color: "#8A4B12"; font.pixelSize: 48; font.bold: true
            }
            ZImage {
                x: 20; y: 16; width: 100; height: 54; radius: 10
                color: "#66000000"
                Text { anchors.centerIn: parent; text: "广告"; color: "white"; font.pixelSize: 30 }
            }
        }
    }

    // An interstitial or full-screen ad with its close button.
    Item {
        objectName: "Interstitial"
        anchors.fill: parent
        visible: false
        ZImage { anchors.fill: parent; color: "#B3000000"; raycastTarget: true }
        ZImage {
            width: Math.min(900, parent.width - 60); height: 1200; radius: 40
            anchors.centerIn: parent
            color: "#FFFFFF"
            Text {
                objectName: "Kind"
                anchors.centerIn: parent
                text: "插屏广告"
                color: "#1F2A44"; font.pixelSize: 64; font.bold: true
            }
        }
        Button {
            objectName: "CloseBtn"
            Accessible.name: "关闭广告"
            // On the card's top right corner, wherever the card is.
            x: parent.width / 2 + Math.min(900, parent.width - 60) / 2 - 110; y: parent.height / 2 - 690; width: 110; height: 110
            background: ZImage { color: "#CC000000"; radius: 55 }
            contentItem: Text {
                text: "✕"; color: "white"; font.pixelSize: 56
                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
