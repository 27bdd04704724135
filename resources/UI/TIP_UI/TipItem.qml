// The floating tip: a dark rounded box whose height follows its lines.
import QtQuick
import Zarn

ZImage {
    objectName: "TipItem"
    property point anchorMin: Qt.point(0.5, 0.5)
    property point anchorMax: Qt.point(0.5, 0.5)
    property point pivot: Qt.point(0.5, 0.5)
    property var components: [{ "type": "TipMsgItem" }]
    width: 800
    height: 81
    color: Theme.c.tipGround
    radius: 24

    Text {
        objectName: "TipText"
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        color: Theme.c.onAccent
        font.pixelSize: 40 * Theme.fontScale
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
