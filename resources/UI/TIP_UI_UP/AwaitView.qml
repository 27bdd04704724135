// The waiting cover while a creation question is answered: it takes every touch.
import QtQuick
import Zarn

Item {
    objectName: "AwaitView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        color: Theme.c.scrimLight
        raycastTarget: true

        ZImage {
            objectName: "box"
            width: 420
            height: 300
            anchors.centerIn: parent
            color: Theme.c.awaitGround
            radius: 30

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 90
                text: "● ● ●"
                color: Theme.c.onAccent
                font.pixelSize: 48 * Theme.fontScale
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 180
                text: "正在生成中…"
                color: Theme.c.onAccent
                font.pixelSize: 40 * Theme.fontScale
            }
        }
    }
}
