// A view for trying the framework: a title, a close button, an input field and a list.
import QtQuick
import Zarn

Item {
    objectName: "TestView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        objectName: "bg"
        anchors.fill: parent
        color: Theme.c.surface
        raycastTarget: true

        Text {
            objectName: "Title"
            x: 40
            y: 60
            width: 800
            text: "测试界面"
            color: Theme.c.ink
            font.pixelSize: 56 * Theme.fontScale
        }

        Button {
            objectName: "CloseBtn"
            Accessible.name: "关闭"
            x: 900
            y: 40
            width: 140
            height: 100
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.muted }
            contentItem: Text { objectName: "Text"; text: "关闭"; font.pixelSize: 40 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        TextArea {
            objectName: "Input"
            Accessible.name: "请输入您的问题"
            x: 40
            y: 200
            width: 1000
            height: 120
            font.pixelSize: 40 * Theme.fontScale
            placeholderText: "请输入您的问题"
            wrapMode: TextEdit.Wrap
        }

        Flickable {
            objectName: "List"
            x: 0
            y: 360
            width: 1080
            height: 1900
            clip: true
            property list<Component> itemTemplates: [
                Component {
                    Item {
                        objectName: "Row"
                        width: 1080
                        height: 120
                        ZImage { objectName: "bg"; anchors.fill: parent; anchors.margins: 6; color: Theme.c.canvasGround; radius: 16 }
                        Text { objectName: "Label"; x: 40; y: 30; width: 1000; font.pixelSize: 40 * Theme.fontScale; wrapMode: Text.Wrap; color: Theme.c.ink }
                    }
                }
            ]
        }
    }
}
