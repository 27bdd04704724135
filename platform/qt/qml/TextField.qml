// The one-line input of the templates: a text input with a placeholder and an optional
// background, padded like the inputs the templates were drawn with.
import QtQuick
import Zarn

TextInput {
    id: control
    property string placeholderText
    property color placeholderTextColor: Theme.c.inputPlaceholder
    property Item background

    // A screen reader reports it as a text being edited, with what it holds.
    Accessible.role: Accessible.EditableText
    Accessible.editable: !readOnly
    padding: 4
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter

    onBackgroundChanged: {
        if (!background) return
        background.parent = control
        background.z = -1
        background.anchors.fill = control
    }

    InputPlaceholder { control: control }
}
