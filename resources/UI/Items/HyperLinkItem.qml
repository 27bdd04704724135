// One entry of a pop-up's hyperlink list: a text (plain or link) or an image, covered by
// a button that opens a link.
import QtQuick
import Zarn

Item {
    objectName: "Item"
    width: 800
    height: 60
    // The entry takes the content's width.
    property bool screenWidth: true

    Button {
        objectName: "NewText"
        // The entry's text, or for an image entry what pressing it does.
        Accessible.name: linkText.text !== "" ? linkText.text : "打开链接"
        width: parent.width
        height: parent.height
        padding: 0
        flat: true
        background: Item {}
        contentItem: Item {}

        Text {
            id: linkText
            objectName: "Text"
            width: parent.width
            wrapMode: Text.Wrap
            lineHeight: 1.25
            horizontalAlignment: Text.AlignHCenter
            color: Theme.c.ink2
            font.pixelSize: 40 * Theme.fontScale
            text: ""
        }
        ZImage {
            objectName: "Image"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: false
        }
    }
}
