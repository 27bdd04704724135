// The continue panel of a chat: the question and the two buttons in one line, or, where
// the panel is too narrow for that, the question above the buttons. Its bottom edge stays
// `bottomEdge`.
import QtQuick
import Zarn

ZImage {
    id: panel
    property real bottomEdge: 0
    readonly property bool stacked: 40 + question.implicitWidth + 30 > width - 440
    y: bottomEdge - height
    height: stacked ? 200 : 110
    color: Theme.c.surface
    radius: 55
    visible: false

    Text {
        id: question
        x: 40
        y: 20
        anchors.verticalCenter: panel.stacked ? undefined : parent.verticalCenter
        width: panel.stacked ? panel.width - 80 : implicitWidth
        elide: Text.ElideRight
        text: "回答未完，是否继续？"
        color: Theme.c.ink2
        font.pixelSize: 34 * Theme.fontScale
    }
    Button {
        objectName: "newChatBtn"
        Accessible.name: "不继续"
        x: parent.width - 440
        y: parent.height - 95
        width: 190
        height: 80
        background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.inputGround; radius: 40 }
        contentItem: Text { text: "不继续"; color: Theme.c.ink2; font.pixelSize: 34 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }
    Button {
        objectName: "continueBtn"
        Accessible.name: "继续"
        x: parent.width - 230
        y: parent.height - 95
        width: 190
        height: 80
        background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 40 }
        contentItem: Text { text: "继续"; color: Theme.c.onAccent; font.pixelSize: 34 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }
}
