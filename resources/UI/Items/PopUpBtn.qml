// One button of a server pop-up: its image (by type) with the label over it.
import QtQuick
import Zarn

Button {
    objectName: "rightBtn"
    Accessible.name: btnText.text
    width: 260
    height: 88
    padding: 0
    background: ZImage {
        objectName: "BtnImage"
        width: 260
        height: 88
        source: "Sprite/popwin/TYAN"
    }
    contentItem: Text {
        id: btnText
        objectName: "BtnText"
        text: ""
        color: Theme.c.onAccent
        font.pixelSize: 36 * Theme.fontScale
        font.bold: true
        style: Text.Raised
        styleColor: Theme.c.textShadow
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
