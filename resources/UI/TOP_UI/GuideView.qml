// The first-run guide: three steps over a dimmed screen; each step's panel covers the
// others, so only the front step's button can be pressed.
import QtQuick
import Zarn

Item {
    objectName: "GuideView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        color: "#CC0B1530"
        raycastTarget: true

        component NextButton: Button {
            property string label: "下一步"
            Accessible.name: label
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.72
            width: 560
            height: 130
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: "#4C7CF3"; radius: 65 }
            contentItem: Text { text: parent.label; color: "white"; font.pixelSize: 46; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        component Dots: Row {
            id: dots
            property int current: 0
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.85
            spacing: 24
            Repeater {
                model: 3
                ZImage { width: index === dots.current ? 48 : 20; height: 20; radius: 10; color: index === dots.current ? "#FFFFFF" : "#66FFFFFF" }
            }
        }

        ZImage {
            objectName: "Step3"
            anchors.fill: parent
            color: "#00000000"
            raycastTarget: true

            Item {
                objectName: "Image"
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height * 0.36
                width: 900
                height: 560

                ZImage {
                    objectName: "step3"
                    anchors.fill: parent
                    color: "#FFFFFF"
                    radius: 40

                        Repeater {
                            model: 4
                            ZImage {
                                objectName: "Img" + (index + 1)
                                x: 210 + (index % 2) * 300
                                y: 60 + Math.floor(index / 2) * 240
                                width: 180
                                height: 180
                                radius: 40
                                color: ["#4C7CF3", "#35C28F", "#FFB547", "#F36C6C"][index]
                                preserveAspect: true
                            }
                        }
                }
            }
            NextButton { objectName: "continueBtn"; label: "开始使用" }
            Dots { current: 2 }
        }

        ZImage {
            objectName: "Step2"
            anchors.fill: parent
            color: "#00000000"
            raycastTarget: true

            // Below the first step's circle, which stays drawn under this panel.
            ZImage {
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height * 0.36 + 400
                width: 900
                height: 150
                color: "#FFFFFF"
                radius: 75
                Text { x: 60; anchors.verticalCenter: parent.verticalCenter; text: "例如：帮我写一首关于春天的诗"; color: "#9AA3B8"; font.pixelSize: 40 }
                ZImage {
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110; height: 110; source: "Sprites/round"; color: "#4C7CF3"
                    Text { anchors.centerIn: parent; text: "发"; color: "white"; font.pixelSize: 44; font.bold: true }
                }
            }
            NextButton { objectName: "step2Btn" }
            Dots { current: 1 }
        }

        ZImage {
            objectName: "Step1"
            anchors.fill: parent
            color: "#00000000"
            raycastTarget: true

            ZImage {
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height * 0.36
                width: 360
                height: 360
                source: "Sprites/round"
                color: "#4C7CF3"
                Text { anchors.centerIn: parent; text: "AI"; color: "white"; font.pixelSize: 150; font.bold: true }
            }
            NextButton { objectName: "step1Btn" }
            Dots { current: 0 }
        }

        Text {
            objectName: "tipTex"
            x: 80
            y: parent.height * 0.24
            width: parent.width - 160
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: "#FFFFFF"
            font.pixelSize: 60
            font.bold: true
            text: ""
        }
    }
}
