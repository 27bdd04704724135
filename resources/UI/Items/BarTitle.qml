// A top bar's title between the bar's buttons, which leave it the room from `roomLeft` to
// `roomRight`: in the middle of the bar where that room allows, else as near the middle as it
// allows; where the title is wider than the room (a narrow window, large text) it takes a
// line of its own above the buttons, elided to the bar's width.
import QtQuick

Text {
    property real roomLeft: 0
    property real roomRight: parent.width
    readonly property bool ownLine: implicitWidth > roomRight - roomLeft
    x: ownLine ? 36 : Math.min(Math.max(half(parent.width) - half(implicitWidth), roomLeft), roomRight - implicitWidth)
    y: ownLine ? 8 : 95
    // Its own width (unset) beside the buttons, so it draws as a plain title does.
    width: ownLine ? parent.width - 72 : undefined
    height: ownLine ? 74 : undefined
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: ownLine ? Text.AlignVCenter : Text.AlignTop
    elide: ownLine ? Text.ElideRight : Text.ElideNone
    font.bold: true
    // Half a width as a centring anchor takes it, so the centred title draws where an
    // anchored one does.
    function half(w) { return Math.floor(w) % 2 ? (w + 1) / 2 : w / 2 }
}
