// The conversation list of the main chat: newest first, a search field on top; a row opens
// its conversation, its own buttons rename or delete it (with a confirmation). Search hits
// show the text around the match, marked, and open the conversation at that message.
import QtQuick
import Zarn

Item {
    objectName: "ConversationListView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    component Action: Button {
        property string label: ""
        property color tint: Theme.c.accentText
        property color fill: Theme.c.accentChip
        Accessible.name: label
        height: 72
        background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: fill; radius: 36 }
        contentItem: Text { text: label; color: tint; font.pixelSize: 34 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }

    ZImage {
        id: bg
        objectName: "bg"
        // A wide window: the main chat's side panel, right of the tab rail; else the whole window.
        readonly property bool beside: Metrics.panel(parent.width)
        x: beside && Metrics.rail(parent.width) ? Metrics.railWidth : 0
        width: beside ? Metrics.panelWidth : parent.width
        height: parent.height
        color: Theme.c.page
        raycastTarget: true

        ZImage {
            objectName: "Top"
            width: parent.width
            height: 200
            color: Theme.c.surface
            Text { objectName: "title"; anchors.horizontalCenter: parent.horizontalCenter; y: 95; text: "对话记录"; color: Theme.c.ink; font.pixelSize: 52 * Theme.fontScale; font.bold: true }
            Button {
                objectName: "backBtn"
                Accessible.name: "返回"
                visible: !bg.beside
                x: 20; y: 80; width: 100; height: 100
                flat: true
                background: Item {}
                contentItem: Text { text: "‹"; color: Theme.c.ink; font.pixelSize: 90 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
            Action { objectName: "NewBtn"; label: "新对话"; x: parent.width - 236; y: 88; width: 200 }
            ZImage { y: parent.height - 2; width: parent.width; height: 2; color: Theme.c.line }
        }
        ZImage { objectName: "Edge"; visible: bg.beside; x: parent.width - 2; width: 2; height: parent.height; color: Theme.c.line }

        Item {
            objectName: "SearchBar"
            x: 36
            y: 230
            width: parent.width - 72
            height: 100
            ZImage { anchors.fill: parent; color: Theme.c.surface; radius: 50 }
            TextField {
                objectName: "SearchInput"
                Accessible.name: "搜索对话"
                x: 40
                width: parent.width - 240
                height: parent.height
                font.pixelSize: 38 * Theme.fontScale
                color: Theme.c.ink
                placeholderText: "搜索全部对话"
                placeholderTextColor: Theme.c.placeholder
                verticalAlignment: TextInput.AlignVCenter
                background: Item {}
            }
            Action { objectName: "SearchBtn"; label: "搜索"; x: parent.width - 180; y: 14; width: 160 }
        }

        Text {
            objectName: "EmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 460
            visible: false
            text: "还没有对话"
            color: Theme.c.tabOff
            font.pixelSize: 38 * Theme.fontScale
        }

        Flickable {
            objectName: "ListRoot"
            y: 360
            width: parent.width
            height: parent.height - 360
            clip: true
            property list<Component> itemTemplates: [
                Component {
                    Button {
                        objectName: "ConvItem"
                        Accessible.name: "打开对话"
                        width: bg.width
                        height: 230
                        background: Item { ZImage { anchors.fill: parent; anchors.leftMargin: 36; anchors.rightMargin: 36; anchors.topMargin: 10; anchors.bottomMargin: 10; color: Theme.c.surface; radius: 30 } }
                        contentItem: Item {}
                        Text { objectName: "TitleText"; x: 80; y: 36; width: parent.width - 160; elide: Text.ElideRight; color: Theme.c.ink; font.pixelSize: 42 * Theme.fontScale; font.bold: true; text: "" }
                        Text { objectName: "DetailText"; x: 80; y: 100; width: parent.width - 160; elide: Text.ElideRight; maximumLineCount: 1; color: Theme.c.ink3; font.pixelSize: 32 * Theme.fontScale; text: "" }
                        Text { objectName: "TimeText"; x: 80; y: 160; color: Theme.c.placeholder; font.pixelSize: 28 * Theme.fontScale; text: "" }
                        Action { objectName: "ExportBtn"; label: "导出"; x: parent.width - 566; y: 140; width: 130; tint: Theme.c.greenText; fill: Theme.c.greenSoft }
                        Action { objectName: "RenameBtn"; label: "重命名"; x: parent.width - 416; y: 140; width: 170 }
                        Action { objectName: "DeleteBtn"; label: "删除"; x: parent.width - 226; y: 140; width: 150; tint: Theme.c.dangerText; fill: Theme.c.dangerSoft }
                    }
                }
            ]
        }

        ZImage {
            objectName: "DeletePanel"
            anchors.fill: parent
            visible: false
            color: Theme.c.scrim
            raycastTarget: true
            ZImage {
                objectName: "Box"
                x: 90; y: 700; width: parent.width - 180; height: 420
                color: Theme.c.surface; radius: 36
                Text { objectName: "DeleteText"; x: 60; y: 60; width: parent.width - 120; wrapMode: Text.Wrap; color: Theme.c.ink; font.pixelSize: 42 * Theme.fontScale; text: "删除这个对话？删除后不能恢复。" }
                Action { objectName: "DeleteCancelBtn"; label: "取消"; x: 60; y: parent.height - 140; width: (parent.width - 160) / 2; tint: Theme.c.ink2; fill: Theme.c.muted }
                Action { objectName: "DeleteOkBtn"; label: "删除"; x: parent.width / 2 + 20; y: parent.height - 140; width: (parent.width - 160) / 2; tint: Theme.c.onAccent; fill: Theme.c.danger }
            }
        }

        ZImage {
            objectName: "ExportPanel"
            anchors.fill: parent
            visible: false
            color: Theme.c.scrim
            raycastTarget: true
            ZImage {
                objectName: "Box"
                x: 90; y: 560; width: parent.width - 180; height: 620
                color: Theme.c.surface; radius: 36
                Text { x: 60; y: 50; color: Theme.c.ink; font.pixelSize: 42 * Theme.fontScale; font.bold: true; text: "导出对话" }
                Text { x: 60; y: 130; color: Theme.c.ink3; font.pixelSize: 32 * Theme.fontScale; text: "保存到文件夹" }
                ZImage { x: 60; y: 180; width: parent.width - 120; height: 110; color: Theme.c.chatGround; radius: 24 }
                TextField {
                    objectName: "FolderInput"
                    Accessible.name: "导出文件夹"
                    x: 90; y: 180; width: parent.width - 180; height: 110
                    font.pixelSize: 36 * Theme.fontScale
                    color: Theme.c.ink
                    placeholderText: "文件夹"
                    placeholderTextColor: Theme.c.placeholder
                    verticalAlignment: TextInput.AlignVCenter
                    background: Item {}
                }
                Action { objectName: "MdBtn"; label: "Markdown"; x: 60; y: 330; width: (parent.width - 160) / 3 }
                Action { objectName: "HtmlBtn"; label: "HTML"; x: 80 + (parent.width - 160) / 3; y: 330; width: (parent.width - 160) / 3 }
                Action { objectName: "PdfBtn"; label: "PDF"; x: 100 + 2 * (parent.width - 160) / 3; y: 330; width: (parent.width - 160) / 3 }
                Action { objectName: "ExportCancelBtn"; label: "取消"; x: 60; y: parent.height - 140; width: parent.width - 120; tint: Theme.c.ink2; fill: Theme.c.muted }
            }
        }

        ZImage {
            objectName: "RenamePanel"
            anchors.fill: parent
            visible: false
            color: Theme.c.scrim
            raycastTarget: true
            ZImage {
                objectName: "Box"
                x: 90; y: 640; width: parent.width - 180; height: 460
                color: Theme.c.surface; radius: 36
                Text { x: 60; y: 50; color: Theme.c.ink; font.pixelSize: 42 * Theme.fontScale; font.bold: true; text: "重命名" }
                ZImage { x: 60; y: 140; width: parent.width - 120; height: 110; color: Theme.c.chatGround; radius: 24 }
                TextField {
                    objectName: "RenameInput"
                    Accessible.name: "对话名称"
                    x: 90; y: 140; width: parent.width - 180; height: 110
                    font.pixelSize: 40 * Theme.fontScale
                    color: Theme.c.ink
                    placeholderText: "对话名称"
                    placeholderTextColor: Theme.c.placeholder
                    verticalAlignment: TextInput.AlignVCenter
                    background: Item {}
                }
                Action { objectName: "RenameCancelBtn"; label: "取消"; x: 60; y: parent.height - 140; width: (parent.width - 160) / 2; tint: Theme.c.ink2; fill: Theme.c.muted }
                Action { objectName: "RenameOkBtn"; label: "确定"; x: parent.width / 2 + 20; y: parent.height - 140; width: (parent.width - 160) / 2; tint: Theme.c.onAccent; fill: Theme.c.accent }
            }
        }
    }
}
