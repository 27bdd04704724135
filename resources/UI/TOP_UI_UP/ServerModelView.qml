// 服务器与模型: which server the app talks to (本机, the server the app starts itself, or
// an address) and the model the local server answers with.
import QtQuick
import Zarn

Item {
    objectName: "ServerModelView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    component Heading: Text { x: 60; color: Theme.c.ink2; font.pixelSize: 38 * Theme.fontScale; font.bold: true }
    // A labelled one-line input on a white row.
    component Field: ZImage {
        property string label: ""
        property alias input: field
        width: parent.width - 100; height: 130; x: 50
        color: Theme.c.surface; radius: 24
        Text { x: 40; width: 250; anchors.verticalCenter: parent.verticalCenter; text: label; color: Theme.c.ink; font.pixelSize: 40 * Theme.fontScale }
        TextField {
            id: field
            objectName: "input"
            Accessible.name: label
            x: 300; width: parent.width - 340; height: parent.height
            font.pixelSize: 38 * Theme.fontScale
            color: Theme.c.ink
            clip: true
            placeholderTextColor: Theme.c.placeholder
        }
    }

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        color: Theme.c.page
        raycastTarget: true

        ZImage {
            objectName: "Top"
            width: parent.width; height: 170
            color: Theme.c.surface
            Text { anchors.centerIn: parent; text: "服务器与模型"; color: Theme.c.ink; font.pixelSize: 52 * Theme.fontScale; font.bold: true }
            Button {
                objectName: "backBtn"
                Accessible.name: "返回"
                x: 20; y: 35; width: 100; height: 100
                flat: true
                background: Item {}
                contentItem: Text { text: "‹"; color: Theme.c.ink; font.pixelSize: 90 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
        }

        Item {
            objectName: "Mid"
            y: 200
            width: parent.width
            height: parent.height - 200
            // The model's rows move up while the address row is hidden.
            readonly property int below: local.checked ? 240 : 390

            Heading { y: 0; text: "服务器" }
            CheckBox {
                id: local
                objectName: "LocalToggle"
                Accessible.name: "本机"
                x: 50; y: 70; width: parent.width - 100; height: 130
                checked: true
                background: ZImage { color: Theme.c.surface; radius: 24 }
                indicator: ZImage {
                    x: local.width - width - 40
                    anchors.verticalCenter: parent.verticalCenter
                    width: 130; height: 72; radius: 36
                    color: local.checked ? Theme.c.accent : Theme.c.switchOff
                    ZImage {
                        x: local.checked ? parent.width - width - 6 : 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: 60; height: 60; radius: 30
                        color: Theme.c.surface
                    }
                }
                contentItem: Item {
                    Text { x: 40; width: local.width - 230; elide: Text.ElideRight; anchors.verticalCenter: parent.verticalCenter; text: "本机（应用自带的服务器）"; color: Theme.c.ink; font.pixelSize: 40 * Theme.fontScale }
                }
            }
            Field {
                objectName: "Address"; label: "地址"; y: 220
                visible: !local.checked
                input.placeholderText: "http://主机:端口/"
            }

            Heading { y: parent.below; text: "模型（本机服务器使用）" }
            Field { objectName: "Url"; label: "模型地址"; y: parent.below + 70; input.placeholderText: "https://api.openai.com/v1" }
            Field { objectName: "Model"; label: "模型名称"; y: parent.below + 220; input.placeholderText: "gpt-4o-mini" }
            Field { objectName: "Key"; label: "API 密钥"; y: parent.below + 370; input.placeholderText: "sk-…"; input.echoMode: TextInput.Password }
            Text {
                x: 60; y: parent.below + 520; width: parent.width - 120
                wrapMode: Text.Wrap; color: Theme.c.hint; font.pixelSize: 32 * Theme.fontScale
                text: "不填模型地址时，本机服务器给出演示回答。密钥只保存在本机的数据目录中。更改在重启应用后生效。"
            }

            Button {
                id: save
                objectName: "SaveBtn"
                Accessible.name: "保存"
                x: 80; y: parent.below + 670; width: parent.width - 160; height: 120
                background: ZImage { color: save.enabled ? Theme.c.accent : Theme.c.accentOff; radius: 60 }
                contentItem: Text { text: save.enabled ? "保存" : "检查中…"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
            // What the last save did, or why it did not.
            Text {
                objectName: "StatusTex"
                x: 60; y: parent.below + 820; width: parent.width - 120
                wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
                color: Theme.c.ink2; font.pixelSize: 36 * Theme.fontScale
                text: ""
            }
        }
    }
}
