// The one canvas: the window's size at half a pixel a unit (1080 units across the phone's
// window); the six layer nodes draw in this order, later ones above earlier ones.
import QtQuick
import Zarn

Item {
    objectName: "UICanvas"
    width: 1080
    height: 2340

    Item { objectName: "BASE_UI"; anchors.fill: parent }
    Item { objectName: "MIDDLE_UI"; anchors.fill: parent }
    Item { objectName: "TOP_UI"; anchors.fill: parent }
    Item { objectName: "TOP_UI_UP"; anchors.fill: parent }
    Item { objectName: "TIP_UI"; anchors.fill: parent }
    Item { objectName: "TIP_UI_UP"; anchors.fill: parent }

    // Shown by start-up when there is no network.
    ZImage {
        objectName: "StartNoNetImg"
        anchors.fill: parent
        visible: false
        color: Theme.c.canvasGround
        raycastTarget: true
    }
}
