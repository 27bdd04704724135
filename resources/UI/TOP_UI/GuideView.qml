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
        id: bg
        objectName: "bg"
        anchors.fill: parent
        color: Theme.c.guideScrim
        raycastTarget: true

        // Where the steps' parts lie: at their shares of the height, and in a short window
        // one below the other, the tip moved up so that the dots stay inside.
        readonly property real tipY: Math.min(height * 0.24, height - tipTex.height - 890)
        readonly property real stageY: Math.max(height * 0.36, tipY + tipTex.height + 30)
        readonly property real buttonY: Math.max(height * 0.72, stageY + 600)
        readonly property real dotsY: Math.max(height * 0.85, buttonY + 170)

        component NextButton: Button {
            property string label: "下一步"
            Accessible.name: label
            anchors.horizontalCenter: parent.horizontalCenter
            y: bg.buttonY
            width: 560
            height: 130
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 65 }
            contentItem: Text { text: parent.label; color: Theme.c.onAccent; font.pixelSize: 46 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        component Dots: Row {
            id: dots
            property int current: 0
            anchors.horizontalCenter: parent.horizontalCenter
            y: bg.dotsY
            spacing: 24
            Repeater {
                model: 3
                ZImage { width: index === dots.current ? 48 : 20; height: 20; radius: 10; color: index === dots.current ? Theme.c.dotOn : Theme.c.dotOff }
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
                y: bg.stageY
                width: Math.min(900, parent.width - 60)
                height: 560

                ZImage {
                    objectName: "step3"
                    anchors.fill: parent
                    color: Theme.c.surface
                    radius: 40

                        Repeater {
                            model: 4
                            ZImage {
                                objectName: "Img" + (index + 1)
                                x: (parent.width - 480) / 2 + (index % 2) * 300
                                y: 60 + Math.floor(index / 2) * 240
                                width: 180
                                height: 180
                                radius: 40
                                color: [Theme.c.accent, Theme.c.guideGreen, Theme.c.amber, Theme.c.guideRed][index]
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
                y: bg.stageY + 400
                width: Math.min(900, parent.width - 60)
                height: 150
                color: Theme.c.surface
                radius: 75
                Text { x: 60; width: parent.width - 190; elide: Text.ElideRight; anchors.verticalCenter: parent.verticalCenter; text: "例如：帮我写一首关于春天的诗"; color: Theme.c.hint; font.pixelSize: 40 * Theme.fontScale }
                ZImage {
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110; height: 110; source: "Sprites/round"; color: Theme.c.accent
                    Text { anchors.centerIn: parent; text: "发"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true }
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
                y: bg.stageY
                width: 360
                height: 360
                source: "Sprites/round"
                color: Theme.c.accent
                Text { anchors.centerIn: parent; text: "AI"; color: Theme.c.onAccent; font.pixelSize: 150 * Theme.fontScale; font.bold: true }
            }
            NextButton { objectName: "step1Btn" }
            Dots { current: 0 }
        }

        Text {
            id: tipTex
            objectName: "tipTex"
            x: 80
            y: parent.tipY
            width: parent.width - 160
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.c.onAccent
            font.pixelSize: 60 * Theme.fontScale
            font.bold: true
            text: ""
        }
    }
}
