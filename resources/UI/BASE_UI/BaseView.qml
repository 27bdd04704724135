// The tab shell: the page area above (the tab screens lie over it) and the tab bar below.
import QtQuick
import Zarn

Item {
    id: shell
    objectName: "BaseView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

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
                x: 744
                y: 82
                width: 170
                height: 84
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.amber; radius: 42 }
                contentItem: Text { text: "福利"; color: Theme.c.onAccent; font.pixelSize: 36 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }

        ZImage {
            objectName: "bottom"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 170
            color: Theme.c.surface
            raycastTarget: true

            ZImage { width: parent.width; height: 2; color: Theme.c.line }

            Repeater {
                    model: [
                        { "name": "LeftBtn", "label": "对话", "glyph": "问" },
                        { "name": "MidBtn", "label": "创作", "glyph": "写" },
                        { "name": "RightBtn", "label": "专家", "glyph": "专" }
                    ]
                    Button {
                        objectName: modelData.name
                        Accessible.name: modelData.label
                        x: index * 360
                        width: 360
                        height: 170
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
