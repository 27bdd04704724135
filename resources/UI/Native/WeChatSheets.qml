// What WeChat shows over the app on the desktop: the authorisation, share and payment
// sheets. The native stand-in decides which one is up; this only lays them out.
import QtQuick
import Zarn

Item {
    objectName: "Native"
    width: 1080
    height: 2340

    component SheetButton: Button {
        property color tint: "#07C160"
        property color ink: "white"
        property string label: ""
        Accessible.name: label
        height: 130
        background: ZImage { color: parent.tint; radius: 24 }
        contentItem: Text {
            text: parent.label; color: parent.ink; font.pixelSize: 46; font.bold: true
            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
        }
    }

    // The phone's width, centred in a wider window; the dimming covers the whole window.
    component Sheet: Item {
        property int cardHeight: 900
        readonly property real cardTop: height - cardHeight
        x: (parent.width - width) / 2
        width: Math.min(parent.width, Metrics.phoneWidth)
        height: parent.height
        visible: false
        ZImage { x: -parent.x; width: parent.parent.width; height: parent.height; color: "#80000000"; raycastTarget: true }
        ZImage {
            objectName: "Card"
            width: parent.width
            height: parent.cardHeight
            anchors.bottom: parent.bottom
            color: "#F7F7F7"
            radius: 48
            raycastTarget: true
        }
    }

    // WeChat's own authorisation page.
    Sheet {
        objectName: "WeChatAuth"
        cardHeight: 1060
        Text { x: 0; y: parent.cardTop + 60; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "微信授权"; color: "#111111"; font.pixelSize: 54; font.bold: true }
        ZImage { x: (parent.width - width) / 2; y: parent.cardTop + 170; width: 160; height: 160; radius: 36; color: "#07C160"
            Text { anchors.centerIn: parent; text: "微"; color: "white"; font.pixelSize: 90; font.bold: true } }
        Text { objectName: "AppName"; x: 0; y: parent.cardTop + 360; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: ""; color: "#111111"; font.pixelSize: 48 }
        Text { x: 90; y: parent.cardTop + 450; width: parent.width - 180; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
               text: "申请获得以下权限：\n获得你的公开信息（昵称、头像等）"; color: "#6B6B6B"; font.pixelSize: 38; lineHeight: 1.3 }
        SheetButton { objectName: "AgreeBtn"; x: 90; y: parent.cardTop + 680; width: parent.width - 180; label: "同意" }
        SheetButton { objectName: "RefuseBtn"; x: 90; y: parent.cardTop + 840; width: parent.width - 180; label: "拒绝"; tint: "#E6E6E6"; ink: "#333333" }
    }

    // Sending to a WeChat chat.
    Sheet {
        objectName: "WeChatShare"
        cardHeight: 1240
        Text { x: 0; y: parent.cardTop + 60; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "发送给朋友"; color: "#111111"; font.pixelSize: 54; font.bold: true }
        ZImage {
            objectName: "Paper"
            x: 70; y: parent.cardTop + 170; width: parent.width - 140; height: 760; radius: 24; color: "white"
            clip: true
            Text { objectName: "ShareText"; x: 40; y: 36; width: parent.width - 80; height: 690; wrapMode: Text.Wrap; elide: Text.ElideRight
                   text: ""; color: "#222222"; font.pixelSize: 38; lineHeight: 1.25 }
        }
        SheetButton { objectName: "SendBtn"; x: 70; y: parent.cardTop + 980; width: (parent.width - 180) / 2; label: "发送" }
        SheetButton { objectName: "CancelBtn"; x: parent.width / 2 + 20; y: parent.cardTop + 980; width: (parent.width - 180) / 2; label: "取消"; tint: "#E6E6E6"; ink: "#333333" }
    }

    // The WeChat Pay cashier.
    Sheet {
        objectName: "WeChatPay"
        cardHeight: 1180
        Text { x: 0; y: parent.cardTop + 60; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "微信支付"; color: "#111111"; font.pixelSize: 54; font.bold: true }
        Text { objectName: "Title"; x: 0; y: parent.cardTop + 180; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: ""; color: "#6B6B6B"; font.pixelSize: 40 }
        Text { objectName: "Amount"; x: 0; y: parent.cardTop + 260; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: ""; color: "#111111"; font.pixelSize: 110; font.bold: true }
        Text { objectName: "State"; x: 0; y: parent.cardTop + 420; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: ""; color: "#9A9A9A"; font.pixelSize: 34 }
        SheetButton { objectName: "PayBtn"; x: 90; y: parent.cardTop + 560; width: parent.width - 180; label: "确认支付" }
        SheetButton { objectName: "CancelBtn"; x: 90; y: parent.cardTop + 720; width: parent.width - 180; label: "取消"; tint: "#E6E6E6"; ink: "#333333" }
        SheetButton { objectName: "FailBtn"; x: 90; y: parent.cardTop + 880; width: parent.width - 180; label: "支付失败"; tint: "#FBE3E3"; ink: "#C62828" }
    }
}
