// The tab shell: the page area above (the tab screens lie over it) and the tab bar below;
// in a wide window the tabs stand in a rail at the left instead.
import QtQuick
import Zarn

Item {
    id: shell
    objectName: "BaseView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent
    readonly property bool rail: Metrics.rail(width)

    // The layer of the tab screens, the next above the shell's.
    readonly property Item screensLayer: {
        const canvas = shell.parent ? shell.parent.parent : null
        if (!canvas) return null
        for (let i = 0; i < canvas.children.length; ++i)
            if (canvas.children[i].objectName === "MIDDLE_UI") return canvas.children[i]
        return null
    }

    ZImage {
        id: bg
        objectName: "bg"
        anchors.fill: parent
        color: Theme.c.baseGround
        raycastTarget: true

        // The shell's top bar: the tab screens cover the shell's page area, so it draws in
        // their layer, above them, while it stays the shell's (zHolder) for look-ups. Its ad
        // button sits between the screens' title and their right-hand button.
        Item {
            objectName: "CanvasTop"
            property Item zHolder: bg
            parent: shell.screensLayer ? shell.screensLayer : bg
            z: 1
            visible: bg.visible
            width: bg.width
            height: 200

            Button {
                objectName: "ADBtn"
                Accessible.name: "福利"
                x: parent.width - 336
                y: 82
                width: 170
                height: 84
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.amber; radius: 42 }
                contentItem: Text { text: "福利"; color: Theme.c.onAccent; font.pixelSize: 36 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }

        ZImage {
            objectName: "bottom"
            x: 0
            y: shell.rail ? 0 : parent.height - height
            width: shell.rail ? Metrics.railWidth : parent.width
            height: shell.rail ? parent.height : Metrics.barHeight
            color: Theme.c.surface
            raycastTarget: true

            ZImage {
                x: shell.rail ? parent.width - 2 : 0
                width: shell.rail ? 2 : parent.width
                height: shell.rail ? parent.height : 2
                color: Theme.c.line
            }

            Repeater {
                    model: [
                        { "name": "LeftBtn", "label": "对话", "glyph": "问" },
                        { "name": "MidBtn", "label": "创作", "glyph": "写" },
                        { "name": "RightBtn", "label": "专家", "glyph": "专" }
                    ]
                    Button {
                        objectName: modelData.name
                        Accessible.name: modelData.label
                        x: shell.rail ? 0 : index * width
                        y: shell.rail ? 240 + index * 210 : 0
                        width: shell.rail ? Metrics.railWidth : parent.width / 3
                        height: Metrics.barHeight
                        checkable: true
                        checked: index === 0
                        background: Item {}
                        contentItem: Item {
                            ZImage {
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 22
                                width: 64
                                height: 64
                                source: "Sprites/round"
                                color: parent.parent.checked ? Theme.c.accent : Theme.c.controlOff
                                Text { anchors.centerIn: parent; text: modelData.glyph; color: Theme.c.onAccent; font.pixelSize: 34 * Theme.fontScale }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 100
                                text: modelData.label
                                color: parent.parent.checked ? Theme.c.accentText : Theme.c.tabOff
                                font.pixelSize: 36 * Theme.fontScale
                                font.bold: parent.parent.checked
                            }
                        }
                    }
            }
        }
    }
}
