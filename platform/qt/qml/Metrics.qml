// How the screens use a window wider than the phone, in canvas units (half a pixel at the
// default scale): the chat's readable column, and the width from which the tabs sit in a
// rail at the side instead of a bar below.
pragma Singleton
import QtQuick

QtObject {
    readonly property real columnWidth: 1520
    readonly property real railFrom: 1800
    readonly property real railWidth: 220
    readonly property real barHeight: 170
    // The phone-wide screens (settings, membership, the guide) in a wider window: centred.
    readonly property real phoneWidth: 1080
    // From this width (1200 pixels) the main chat's conversation list stands at its left.
    readonly property real panelFrom: 2400
    readonly property real panelWidth: 960
    function column(width) { return Math.min(width, columnWidth) }
    function rail(width) { return width >= railFrom }
    function panel(width) { return width >= panelFrom }
}
