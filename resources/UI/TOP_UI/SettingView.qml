// The settings screen: the user's card, the list of entries, and three sub-pages over it
// (user information, about, account deletion).
import QtQuick
import Zarn

Item {
    objectName: "SettingView"
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent

    component Entry: Button {
        property string label: ""
        Accessible.name: label
        width: parent.width - 100
        height: 140
        x: 50
        background: ZImage { color: Theme.c.surface; radius: 24 }
        contentItem: Item {
            Text { x: 40; anchors.verticalCenter: parent.verticalCenter; text: label; color: Theme.c.ink; font.pixelSize: 44 * Theme.fontScale }
            Text { x: parent.width - 70; anchors.verticalCenter: parent.verticalCenter; text: "›"; color: Theme.c.chevron; font.pixelSize: 60 * Theme.fontScale }
        }
    }
    // An entry that switches something on or off; the whole row is the switch.
    component SwitchEntry: CheckBox {
        id: entry
        property string label: ""
        Accessible.name: label
        width: parent.width - 100
        height: 140
        x: 50
        checked: true
        background: ZImage { color: Theme.c.surface; radius: 24 }
        indicator: ZImage {
            x: entry.width - width - 40
            anchors.verticalCenter: parent.verticalCenter
            width: 130; height: 72; radius: 36
            color: entry.checked ? Theme.c.accent : Theme.c.switchOff
            ZImage {
                x: entry.checked ? parent.width - width - 6 : 6
                anchors.verticalCenter: parent.verticalCenter
                width: 60; height: 60; radius: 30
                color: Theme.c.knob
            }
        }
        contentItem: Item {
            Text { x: 40; anchors.verticalCenter: parent.verticalCenter; text: entry.label; color: Theme.c.ink; font.pixelSize: 44 * Theme.fontScale }
        }
    }
    component TopBar: ZImage {
        property string title: ""
        width: parent.width
        height: 170
        color: Theme.c.surface
        Text { anchors.centerIn: parent; text: title; color: Theme.c.ink; font.pixelSize: 52 * Theme.fontScale; font.bold: true }
    }
    component BackButton: Button {
        Accessible.name: "返回"
        x: 20; y: 35; width: 100; height: 100
        flat: true
        background: Item {}
        contentItem: Text { text: "‹"; color: Theme.c.ink; font.pixelSize: 90 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
    }
    // One of a row of three choices (column 0 to 2); the settings keep exactly one of a row
    // on. A label too long for a narrow window's third takes two lines.
    component Choice: CheckBox {
        id: choice
        property string label: ""
        property int column: 0
        Accessible.name: label
        width: (parent.width - 150) / 3
        height: Math.max(120, choiceText.implicitHeight + 24)
        x: 50 + column * (width + 25)
        background: ZImage { color: choice.checked ? Theme.c.accent : Theme.c.surface; radius: 24 }
        indicator: Item {}
        contentItem: Text {
            id: choiceText
            text: choice.label; color: choice.checked ? Theme.c.onAccent : Theme.c.ink; font.pixelSize: 44 * Theme.fontScale
            width: choice.width; wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
        }
    }
    component Line: Item {
        property string label: ""
        width: parent.width - 100; height: 130; x: 50
        ZImage { anchors.fill: parent; color: Theme.c.surface; radius: 24 }
        Text { x: 40; anchors.verticalCenter: parent.verticalCenter; text: label; color: Theme.c.ink2; font.pixelSize: 42 * Theme.fontScale }
    }

    ZImage {
        id: bg
        objectName: "bg"
        anchors.fill: parent
        color: Theme.c.page
        raycastTarget: true

        Item {
            objectName: "Top"
            width: parent.width
            height: 170
            TopBar {
                objectName: "titleBg"
                title: "设置"
                BackButton { objectName: "backBtn" }
            }
        }

        // The list scrolls when the window is shorter than it.
        Flickable {
            id: scroller
            y: 170
            width: parent.width
            height: parent.height - 170
            contentWidth: width
            contentHeight: 30 + 2010 + 140 + 40
            boundsBehavior: Flickable.StopAtBounds
            clip: true
        }

        // The phone's width, centred in a wider window.
        Item {
            objectName: "Mid"
            property Item zHolder: bg
            parent: scroller.contentItem
            x: (scroller.width - width) / 2
            y: 30
            width: Math.min(scroller.width, Metrics.phoneWidth)
            height: scroller.contentHeight - 30

            // The card's and the frame's pictures follow the membership (set in code).
            ZImage {
                objectName: "UserInfo"
                x: 50; width: parent.width - 100; height: 330
                source: "Sprite/setting/WX_PT"
                color: "white"
                Item {
                    objectName: "Iconbg"
                    x: 60; y: 75; width: 180; height: 180
                    ZImage { objectName: "wxheadIcon"; anchors.fill: parent; source: "Sprite/setting/HeadDefault"; color: "white" }
                }
                ZImage { objectName: "iconImgBg"; x: 50; y: 65; width: 200; height: 200; source: "Sprite/setting/BK_PT"; color: "white" }
                Text { objectName: "userName"; x: 290; y: 55; width: parent.width - 460; elide: Text.ElideRight; text: ""; color: Theme.c.onAccent; font.pixelSize: 48 * Theme.fontScale; font.bold: true }
                Text { objectName: "userID"; x: 290; y: 130; width: parent.width - 340; elide: Text.ElideRight; text: ""; color: Theme.c.cardInk; font.pixelSize: 36 * Theme.fontScale }
                Text { objectName: "subsTimeTex"; x: 290; y: 190; width: parent.width - 340; elide: Text.ElideRight; text: ""; color: Theme.c.cardInk; font.pixelSize: 36 * Theme.fontScale }
                Text { objectName: "suanli"; x: 290; y: 250; width: parent.width - 340; elide: Text.ElideRight; text: ""; color: Theme.c.cardGold; font.pixelSize: 36 * Theme.fontScale }
            }

            Entry { objectName: "UserInfoBtn"; label: "个人信息"; y: 370 }
            Entry { objectName: "UserSubsBtn"; label: "会员中心"; y: 534 }
            Entry { objectName: "UserAgreementBtn"; label: "用户协议"; y: 698 }
            Entry { objectName: "PrivacyPolicyBtn"; label: "隐私政策"; y: 862 }
            Entry { objectName: "OnLineServiceBtn"; label: "在线客服"; y: 1026 }
            SwitchEntry { objectName: "MusicToggle"; label: "背景音乐"; y: 1190 }
            SwitchEntry { objectName: "SoundToggle"; label: "按键音"; y: 1354 }
            Entry { objectName: "AboutUSBtn"; label: "关于我们"; y: 1518 }
            Entry { objectName: "DelUserBtn"; label: "注销账号"; y: 1682 }
            Entry { objectName: "DisplayBtn"; label: "显示与字体"; y: 1846 }
            Entry { objectName: "ServerModelBtn"; label: "服务器与模型"; y: 2010 }
        }

        ZImage {
            objectName: "UserInfo"
            visible: false
            anchors.fill: parent
            color: Theme.c.page
            raycastTarget: true
            TopBar {
                objectName: "Top"
                title: "个人信息"
                BackButton { objectName: "userinfobackBtn" }
            }
            Item {
                objectName: "Mid"
                x: (parent.width - width) / 2
                y: 200
                width: Math.min(parent.width, Metrics.phoneWidth)
                height: parent.height - 200
                Item {
                    objectName: "HeadInfo"
                    width: parent.width; height: 240
                    ZImage { objectName: "headIcon"; anchors.centerIn: parent; width: 200; height: 200; source: "Sprite/setting/HeadDefault"; color: "white" }
                }
                Line {
                    objectName: "userName"; label: "昵称"; y: 270
                    Text { objectName: "nameTex"; x: parent.width - width - 40; anchors.verticalCenter: parent.verticalCenter; text: ""; color: Theme.c.ink; font.pixelSize: 42 * Theme.fontScale }
                }
                Line {
                    objectName: "userID"; label: "用户ID"; y: 424
                    Text { objectName: "IdTex"; x: parent.width - width - 40; anchors.verticalCenter: parent.verticalCenter; text: ""; color: Theme.c.ink; font.pixelSize: 42 * Theme.fontScale }
                }
                Line {
                    objectName: "WXInfo"; label: "微信"; y: 578
                    Button {
                        id: wxBind
                        objectName: "wxBindBtn"
                        Accessible.name: wxBindLabel.text
                        x: parent.width - width - 30; y: 20; width: 240; height: 90
                        background: ZImage { color: wxBind.enabled ? Theme.c.wechat : Theme.c.switchOff; radius: 45 }
                        contentItem: Text { id: wxBindLabel; objectName: "wxDes"; text: "点击绑定"; color: Theme.c.onAccent; font.pixelSize: 36 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                    }
                }
            }
        }

        ZImage {
            objectName: "AboutUS"
            visible: false
            anchors.fill: parent
            color: Theme.c.page
            raycastTarget: true
            Item {
                objectName: "Top"
                width: parent.width; height: 170
                TopBar {
                    objectName: "titleBg"
                    title: "关于我们"
                    BackButton { objectName: "aboutUsBackBtn" }
                }
            }
            Item {
                objectName: "Mid"
                y: 300
                width: parent.width
                Column {
                    objectName: "WXInfo"
                    width: parent.width
                    spacing: 30
                    Text { objectName: "appName"; width: parent.width; leftPadding: 40; rightPadding: 40; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter; text: ""; color: Theme.c.ink; font.pixelSize: 60 * Theme.fontScale; font.bold: true }
                    Text { objectName: "versionTex"; width: parent.width; leftPadding: 40; rightPadding: 40; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter; text: ""; color: Theme.c.ink2; font.pixelSize: 40 * Theme.fontScale }
                    Text { objectName: "email"; width: parent.width; leftPadding: 40; rightPadding: 40; wrapMode: Text.WrapAtWordBoundaryOrAnywhere; horizontalAlignment: Text.AlignHCenter; text: ""; color: Theme.c.ink2; font.pixelSize: 40 * Theme.fontScale }
                }
            }
        }

        // The look: text size and theme, applied as they are chosen.
        ZImage {
            objectName: "Display"
            visible: false
            anchors.fill: parent
            color: Theme.c.page
            raycastTarget: true
            TopBar {
                objectName: "Top"
                title: "显示与字体"
                BackButton { objectName: "displayBackBtn" }
            }
            Item {
                objectName: "Mid"
                y: 200
                width: parent.width
                height: parent.height - 200
                Text { x: 60; y: 20; text: "字体大小"; color: Theme.c.ink2; font.pixelSize: 40 * Theme.fontScale }
                Choice { objectName: "FontSmall"; label: "小"; y: 90 }
                Choice { objectName: "FontStandard"; label: "标准"; column: 1; y: 90 }
                Choice { objectName: "FontLarge"; label: "大"; column: 2; y: 90 }
                Text {
                    id: sample
                    objectName: "sample"
                    x: 60; y: 250; width: parent.width - 120
                    wrapMode: Text.Wrap; lineHeight: 1.2
                    text: "你好，我是你的智能助手。这是字体大小的预览。"
                    color: Theme.c.ink; font.pixelSize: 44 * Theme.fontScale
                }
                // Below the sample, however many lines large text gives it.
                Text { id: themeHeading; x: 60; y: Math.max(480, sample.y + sample.height + 30); text: "主题"; color: Theme.c.ink2; font.pixelSize: 40 * Theme.fontScale }
                Choice { id: themeLight; objectName: "ThemeLight"; label: "浅色"; y: themeHeading.y + 70 }
                Choice { objectName: "ThemeDark"; label: "深色"; column: 1; y: themeLight.y }
                Choice { id: themeSystem; objectName: "ThemeSystem"; label: "跟随系统"; column: 2; y: themeLight.y }
                // What the desktop reports about its scheme (set in code).
                Text {
                    objectName: "systemNote"
                    x: 60; y: themeLight.y + Math.max(themeLight.height, themeSystem.height) + 30; width: parent.width - 120
                    wrapMode: Text.Wrap
                    text: ""
                    color: Theme.c.ink2; font.pixelSize: 38 * Theme.fontScale
                }
            }
        }

        ZImage {
            objectName: "DelUser"
            visible: false
            anchors.fill: parent
            color: Theme.c.scrim
            raycastTarget: true
            ZImage {
                objectName: "bg"
                width: Math.min(900, parent.width - 60); height: Math.max(720, delBack.y + delBack.height + 45)
                anchors.centerIn: parent
                color: Theme.c.surface
                radius: 40
                Text { y: 70; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "注销账号"; color: Theme.c.ink; font.pixelSize: 56 * Theme.fontScale; font.bold: true }
                Text {
                    id: delText
                    x: 70; y: 190; width: parent.width - 140
                    wrapMode: Text.Wrap; lineHeight: 1.3; horizontalAlignment: Text.AlignHCenter
                    color: Theme.c.ink2; font.pixelSize: 38 * Theme.fontScale
                    text: "注销后，你的账号、会员权益和对话记录将被清除且无法恢复。确定要继续吗？"
                }
                // Why the last confirmation did not go through; empty until one failed.
                Text {
                    id: delError
                    objectName: "errorTex"
                    x: 70; y: Math.max(345, delText.y + delText.height + 20); width: parent.width - 140
                    wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
                    color: Theme.c.errorText; font.pixelSize: 32 * Theme.fontScale
                    text: ""
                }
                Button {
                    id: delContinue
                    objectName: "continue_DelUserBtn"
                    Accessible.name: delContinue.enabled ? "确认注销" : "注销中…"
                    x: 80; y: Math.max(450, delError.y + delError.height + 40); width: parent.width - 160; height: 120
                    background: ZImage { color: delContinue.enabled ? Theme.c.danger : Theme.c.dangerOff; radius: 60 }
                    contentItem: Text { text: delContinue.enabled ? "确认注销" : "注销中…"; color: Theme.c.onAccent; font.pixelSize: 44 * Theme.fontScale; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
                Button {
                    id: delBack
                    objectName: "back_DelUserBtn"
                    Accessible.name: "再想想"
                    x: 80; y: delContinue.y + 135; width: parent.width - 160; height: 90
                    flat: true
                    background: Item {}
                    contentItem: Text { text: "再想想"; color: delBack.enabled ? Theme.c.hint : Theme.c.inkOff; font.pixelSize: 38 * Theme.fontScale; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                }
            }
        }
    }
}
