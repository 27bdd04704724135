// The many-line input of the templates: a text edit with a placeholder and an optional
// background, padded like the inputs the templates were drawn with.
import QtQuick
import Zarn

TextEdit {
    id: control
    property string placeholderText
    property color placeholderTextColor: Theme.c.inputPlaceholder
    property Item background

    // A screen reader reports it as a text being edited, with what it holds.
    Accessible.role: Accessible.EditableText
    Accessible.editable: !readOnly
    Accessible.multiLine: true
    padding: 6
    leftPadding: 10
    selectByMouse: true

    onBackgroundChanged: {
        if (!background) return
        background.parent = control
        background.z = -1
        background.anchors.fill = control
    }

    InputPlaceholder { control: control }
}
