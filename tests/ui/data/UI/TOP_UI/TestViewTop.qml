import QtQuick
import Zarn

Item {
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent
    ZImage {
        objectName: "bg"
        anchors.fill: parent
        color: "#FAFAFA"
        raycastTarget: true
        Text { objectName: "Title"; x: 40; y: 40; text: "Top"; font.pixelSize: 40 }
        Button { objectName: "CloseBtn"; x: 900; y: 40; width: 140; height: 100; text: "关闭" }
        Button { objectName: "OkBtn"; x: 300; y: 1000; width: 400; height: 150; text: "确定"
            background: ZImage { objectName: "bgImg"; source: "Sprites/rounded"; color: "#4C7CF3" } }
        Text { objectName: "Count"; x: 300; y: 1200; text: ""; font.pixelSize: 40 }
    }
}
