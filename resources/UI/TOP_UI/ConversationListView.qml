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
        property color tint: "#4C7CF3"
        property color fill: "#E8EEFD"
        Accessible.name: label
        height: 72
        background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: fill; radius: 36 }
        contentItem: Text { text: label; color: tint; font.pixelSize: 34; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        color: "#F2F4F8"
        raycastTarget: true

        ZImage {
            objectName: "Top"
            width: parent.width
            height: 200
            color: "#FFFFFF"
            Text { objectName: "title"; anchors.horizontalCenter: parent.horizontalCenter; y: 95; text: "对话记录"; color: "#1F2A44"; font.pixelSize: 52; font.bold: true }
            Button {
                objectName: "backBtn"
                Accessible.name: "返回"
                x: 20; y: 80; width: 100; height: 100
                flat: true
                background: Item {}
                contentItem: Text { text: "‹"; color: "#1F2A44"; font.pixelSize: 90; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
            Action { objectName: "NewBtn"; label: "新对话"; x: parent.width - 236; y: 88; width: 200 }
            ZImage { y: parent.height - 2; width: parent.width; height: 2; color: "#E3E7F0" }
        }

        Item {
            objectName: "SearchBar"
            x: 36
            y: 230
            width: parent.width - 72
            height: 100
            ZImage { anchors.fill: parent; color: "#FFFFFF"; radius: 50 }
            TextField {
                objectName: "SearchInput"
                Accessible.name: "搜索对话"
                x: 40
                width: parent.width - 240
                height: parent.height
                font.pixelSize: 38
                color: "#1F2A44"
                placeholderText: "搜索全部对话"
                placeholderTextColor: "#A5ADBF"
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
            color: "#8A93A8"
            font.pixelSize: 38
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
                        width: 1080
                        height: 230
                        background: Item { ZImage { anchors.fill: parent; anchors.leftMargin: 36; anchors.rightMargin: 36; anchors.topMargin: 10; anchors.bottomMargin: 10; color: "#FFFFFF"; radius: 30 } }
                        contentItem: Item {}
                        Text { objectName: "TitleText"; x: 80; y: 36; width: parent.width - 160; elide: Text.ElideRight; color: "#1F2A44"; font.pixelSize: 42; font.bold: true; text: "" }
                        Text { objectName: "DetailText"; x: 80; y: 100; width: parent.width - 160; elide: Text.ElideRight; maximumLineCount: 1; color: "#6B7691"; font.pixelSize: 32; text: "" }
                        Text { objectName: "TimeText"; x: 80; y: 160; color: "#A5ADBF"; font.pixelSize: 28; text: "" }
                        Action { objectName: "ExportBtn"; label: "导出"; x: parent.width - 566; y: 140; width: 130; tint: "#1FA971"; fill: "#E6F7EF" }
                        Action { objectName: "RenameBtn"; label: "重命名"; x: parent.width - 416; y: 140; width: 170 }
                        Action { objectName: "DeleteBtn"; label: "删除"; x: parent.width - 226; y: 140; width: 150; tint: "#E0483E"; fill: "#FDECEB" }
                    }
                }
            ]
        }

        ZImage {
            objectName: "DeletePanel"
            anchors.fill: parent
            visible: false
            color: "#99000000"
            raycastTarget: true
            ZImage {
                objectName: "Box"
                x: 90; y: 700; width: parent.width - 180; height: 420
                color: "#FFFFFF"; radius: 36
                Text { objectName: "DeleteText"; x: 60; y: 60; width: parent.width - 120; wrapMode: Text.Wrap; color: "#1F2A44"; font.pixelSize: 42; text: "删除这个对话？删除后不能恢复。" }
                Action { objectName: "DeleteCancelBtn"; label: "取消"; x: 60; y: parent.height - 140; width: (parent.width - 160) / 2; tint: "#4A5573"; fill: "#EEF0F5" }
                Action { objectName: "DeleteOkBtn"; label: "删除"; x: parent.width / 2 + 20; y: parent.height - 140; width: (parent.width - 160) / 2; tint: "#FFFFFF"; fill: "#E0483E" }
            }
        }

        ZImage {
            objectName: "ExportPanel"
            anchors.fill: parent
            visible: false
            color: "#99000000"
            raycastTarget: true
            ZImage {
                objectName: "Box"
                x: 90; y: 560; width: parent.width - 180; height: 620
                color: "#FFFFFF"; radius: 36
                Text { x: 60; y: 50; color: "#1F2A44"; font.pixelSize: 42; font.bold: true; text: "导出对话" }
                Text { x: 60; y: 130; color: "#6B7691"; font.pixelSize: 32; text: "保存到文件夹" }
                ZImage { x: 60; y: 180; width: parent.width - 120; height: 110; color: "#F3F5FA"; radius: 24 }
                TextField {
                    objectName: "FolderInput"
                    Accessible.name: "导出文件夹"
                    x: 90; y: 180; width: parent.width - 180; height: 110
                    font.pixelSize: 36
                    color: "#1F2A44"
                    placeholderText: "文件夹"
                    placeholderTextColor: "#A5ADBF"
                    verticalAlignment: TextInput.AlignVCenter
                    background: Item {}
                }
                Action { objectName: "MdBtn"; label: "Markdown"; x: 60; y: 330; width: (parent.width - 160) / 3 }
                Action { objectName: "HtmlBtn"; label: "HTML"; x: 80 + (parent.width - 160) / 3; y: 330; width: (parent.width - 160) / 3 }
                Action { objectName: "PdfBtn"; label: "PDF"; x: 100 + 2 * (parent.width - 160) / 3; y: 330; width: (parent.width - 160) / 3 }
                Action { objectName: "ExportCancelBtn"; label: "取消"; x: 60; y: parent.height - 140; width: parent.width - 120; tint: "#4A5573"; fill: "#EEF0F5" }
            }
        }

        ZImage {
            objectName: "RenamePanel"
            anchors.fill: parent
            visible: false
            color: "#99000000"
            raycastTarget: true
            ZImage {
                objectName: "Box"
                x: 90; y: 640; width: parent.width - 180; height: 460
                color: "#FFFFFF"; radius: 36
                Text { x: 60; y: 50; color: "#1F2A44"; font.pixelSize: 42; font.bold: true; text: "重命名" }
                ZImage { x: 60; y: 140; width: parent.width - 120; height: 110; color: "#F3F5FA"; radius: 24 }
                TextField {
                    objectName: "RenameInput"
                    Accessible.name: "对话名称"
                    x: 90; y: 140; width: parent.width - 180; height: 110
                    font.pixelSize: 40
                    color: "#1F2A44"
                    placeholderText: "对话名称"
                    placeholderTextColor: "#A5ADBF"
                    verticalAlignment: TextInput.AlignVCenter
                    background: Item {}
                }
                Action { objectName: "RenameCancelBtn"; label: "取消"; x: 60; y: parent.height - 140; width: (parent.width - 160) / 2; tint: "#4A5573"; fill: "#EEF0F5" }
                Action { objectName: "RenameOkBtn"; label: "确定"; x: parent.width / 2 + 20; y: parent.height - 140; width: (parent.width - 160) / 2; tint: "#FFFFFF"; fill: "#4C7CF3" }
            }
        }
    }
}
