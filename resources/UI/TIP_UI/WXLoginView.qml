// WeChat sign-in: asks to bind WeChat before a purchase, with the agreements to accept.
import QtQuick
import Zarn

Item {
    objectName: "WXLoginView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    ZImage { anchors.fill: parent; color: Theme.c.scrim; raycastTarget: true }

    ZImage {
        objectName: "bg"
        width: Math.min(920, parent.width - 60)
        height: 900
        anchors.centerIn: parent
        color: Theme.c.surface
        radius: 40
        raycastTarget: true

        Item {
            objectName: "Top"
            width: parent.width
            height: 160
            Item {
                objectName: "titleBg"
                anchors.fill: parent
                Text { anchors.centerIn: parent; text: "微信登录"; color: Theme.c.ink; font.pixelSize: 56 * Theme.fontScale; font.bold: true }
                Button {
                    objectName: "CloseBtn"
                    Accessible.name: "关闭"
                    x: parent.width - 130; y: 30; width: 100; height: 100
                    background: Item {}
                    contentItem: Text { text: "✕"; color: Theme.c.hint; font.pixelSize: 50 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
            }
        }

        Item {
            objectName: "Mid"
            y: 160
            width: parent.width
            height: parent.height - 160
            Text {
                x: 70; y: 20; width: parent.width - 140
                wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
                text: "绑定微信后即可开通会员，会员权益与微信账号绑定，换机也不丢失。"
                color: Theme.c.ink2; font.pixelSize: 40 * Theme.fontScale; lineHeight: 1.3
            }
            Button {
                objectName: "WXLoginBtn"
                Accessible.name: "微信一键登录"
                x: 80; y: 260; width: parent.width - 160; height: 130
                background: ZImage { source: "Sprites/rounded"; type: 1; sliceBorder: 20; color: parent.enabled ? Theme.c.wechat : Theme.c.wechatOff; radius: 65 }
                contentItem: Text { text: "微信一键登录"; color: Theme.c.onAccent; font.pixelSize: 46 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            }
            // While the WeChat calls run: what the app is doing.
            Text {
                objectName: "State"
                x: 80; y: 392; width: parent.width - 160; height: 56
                visible: false
                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                text: ""; color: Theme.c.wechatText; font.pixelSize: 32 * Theme.fontScale
            }
            // One line in the phone's card; a narrower card wraps it.
            Flow {
                objectName: "Group"
                x: 60; y: 450; spacing: 4; width: parent.width - 120
                CheckBox {
                    id: agree
                    objectName: "IsAgreeToggle"
                    Accessible.name: "同意用户协议和隐私政策"
                    width: 90; height: 90; checked: false
                    indicator: ZImage {
                        x: 17; y: 17; width: 56; height: 56; radius: 28
                        color: agree.checked ? Theme.c.wechat : Theme.c.controlOff
                        ZImage { anchors.fill: parent; anchors.margins: 4; radius: 24; visible: !agree.checked; color: Theme.c.surface }
                        Text { anchors.centerIn: parent; visible: agree.checked; text: "√"; color: Theme.c.onAccent; font.pixelSize: 36 * Theme.fontScale; font.bold: true }
                    }
                    contentItem: Item {}
                }
                Text { height: 90; verticalAlignment: Text.AlignVCenter; text: "我已阅读并同意"; color: Theme.c.ink2; font.pixelSize: 34 * Theme.fontScale }
                Button {
                    objectName: "APBtn"; Accessible.name: "《隐私政策》"; height: 90; width: 200; flat: true; background: Item {}
                    contentItem: Text { text: "《隐私政策》"; color: Theme.c.accentText; font.pixelSize: 34 * Theme.fontScale; verticalAlignment: Text.AlignVCenter }
                }
                Button {
                    objectName: "YHXYBtn"; Accessible.name: "《用户协议》"; height: 90; width: 200; flat: true; background: Item {}
                    contentItem: Text { text: "《用户协议》"; color: Theme.c.accentText; font.pixelSize: 34 * Theme.fontScale; verticalAlignment: Text.AlignVCenter }
                }
            }
        }
    }
}
