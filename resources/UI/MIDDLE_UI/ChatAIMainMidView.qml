// Placeholder of a tab whose screen is still to come.
import QtQuick
import Zarn

Item {
    objectName: "ChatAIMainMidView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        anchors.bottomMargin: 170
        color: "#F5F7FB"
        raycastTarget: true

        ZImage {
            objectName: "titleBg"
            width: parent.width
            height: 200
            color: "#FFFFFF"
            Text { anchors.horizontalCenter: parent.horizontalCenter; y: 100; text: "AI创作"; color: "#1F2A44"; font.pixelSize: 52; font.bold: true }
        }
        Text {
            objectName: "tipTex"
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.4
            text: "写作、文案、总结，一键生成"
            color: "#6B7691"
            font.pixelSize: 42
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.4 + 90
            text: "敬请期待"
            color: "#9AA3B8"
            font.pixelSize: 36
        }
    }
}
