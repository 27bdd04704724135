// The many-line input of the templates: a text edit with a placeholder and an optional
// background, padded like the inputs the templates were drawn with.
import QtQuick

TextEdit {
    id: control
    property string placeholderText
    property color placeholderTextColor: "#7F7F7F"
    property Item background

    padding: 6
    leftPadding: 10
    selectByMouse: true

    onBackgroundChanged: {
        if (!background) return
        background.parent = control
        background.z = -1
        background.anchors.fill = control
    }

    Text {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
    }
}
