// The first-run agreement prompt: a card over a dimmed screen.
import QtQuick
import Zarn

Item {
    id: view
    objectName: "PrivacyAgreementView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage {
        anchors.fill: parent
        color: Theme.c.scrim
        raycastTarget: true
    }

    // A card taller than the window scrolls.
    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 60)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
    }

    ZImage {
        id: card
        objectName: "bg"
        property Item zHolder: view
        parent: scroller.contentItem
        // The phone's card; in a narrow window narrower and as tall as its text needs.
        width: Math.min(900, scroller.width - 60)
        height: Math.max(1100, close.y + close.height + 35)
        x: (scroller.width - width) / 2
        y: (scroller.contentHeight - height) / 2
        color: Theme.c.surface
        radius: 40
        raycastTarget: true

        Text {
            objectName: "Title"
            y: 70
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "用户协议与隐私政策"
            color: Theme.c.ink
            font.pixelSize: 56 * Theme.fontScale
            font.bold: true
        }

        Text {
            id: content
            objectName: "Content"
            x: 70
            y: 190
            width: parent.width - 140
            wrapMode: Text.Wrap
            lineHeight: 1.3
            color: Theme.c.ink2
            font.pixelSize: 38 * Theme.fontScale
            text: "欢迎使用Zarn 智能助手！我们非常重视您的个人信息和隐私保护。在使用前，请您仔细阅读《用户协议》和《隐私政策》，了解我们如何收集、使用和保护您的信息。点击“同意”即表示您已阅读并同意上述条款。"
        }

        Flow {
            id: group
            objectName: "Group"
            x: 50
            y: Math.max(680, content.y + content.height + 40)
            // The phone's line just fits; a narrower card wraps it.
            width: parent.width - 90
            spacing: 4

            CheckBox {
                Accessible.name: "同意用户协议和隐私政策"
                id: agree
                objectName: "IsAgreeToggle"
                width: 90
                height: 90
                checked: false
                indicator: ZImage {
                    x: 17
                    y: 17
                    width: 56
                    height: 56
                    radius: 28
                    color: agree.checked ? Theme.c.accent : Theme.c.controlOff
                    ZImage {
                        anchors.fill: parent
                        anchors.margins: 4
                        radius: 24
                        visible: !agree.checked
                        color: Theme.c.surface
                    }
                    Text { anchors.centerIn: parent; visible: agree.checked; text: "√"; color: Theme.c.onAccent; font.pixelSize: 36 * Theme.fontScale; font.bold: true }
                }
                contentItem: Item {}
            }
            Text { height: 90; verticalAlignment: Text.AlignVCenter; text: "我已阅读并同意"; color: Theme.c.ink2; font.pixelSize: 36 * Theme.fontScale }
            Button {
                objectName: "YHXYBtn"
                Accessible.name: "《用户协议》"
                height: 90
                flat: true
                background: Item {}
                contentItem: Text { text: "《用户协议》"; color: Theme.c.accentText; font.pixelSize: 36 * Theme.fontScale; verticalAlignment: Text.AlignVCenter }
            }
            Button {
                objectName: "APBtn"
                Accessible.name: "《隐私政策》"
                height: 90
                flat: true
                background: Item {}
                contentItem: Text { text: "《隐私政策》"; color: Theme.c.accentText; font.pixelSize: 36 * Theme.fontScale; verticalAlignment: Text.AlignVCenter }
            }
        }

        Button {
            id: agreeBtn
            objectName: "AgreeBtn"
            Accessible.name: "同意并继续"
            x: 80
            y: group.y + Math.max(160, group.height + 70)
            width: parent.width - 160
            height: 120
            background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: Theme.c.accent; radius: 60 }
            contentItem: Text { text: "同意并继续"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }

        Button {
            id: close
            objectName: "CloseBtn"
            Accessible.name: "关闭"
            x: 80
            y: agreeBtn.y + 135
            width: parent.width - 160
            height: 90
            flat: true
            background: Item {}
            contentItem: Text { text: "不同意并退出"; color: Theme.c.hint; font.pixelSize: 36 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        }
    }
}
