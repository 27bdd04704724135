// Draws the settings card images (resources/Sprite/setting/*.png):
//   cd resources/Sprite/setting && QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
//     /usr/lib/qt6/bin/qmltestrunner -input ../../../tools/sprites/make_setting_sprites.qml
// (the images are written into the working directory)
// WX_PT / WX_VIP: the user card of a user and of a member; BK_PT / BK_VIP: the frame
// around the head image; HeadDefault: the head image of a user without WeChat.
import QtQuick
import QtTest

Item {
    id: root
    width: 1000
    height: 1200

    // The card: a diagonal gradient with soft rings on its right, and for members a
    // crown mark and a gold rim. Texts are laid over it by the screen.
    component Card: Rectangle {
        property color from
        property color to
        property color glow
        property bool member: false
        width: 980
        height: 330
        radius: 32
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: from }
            GradientStop { position: 1; color: to }
        }
        border.color: member ? "#F7D27A" : "transparent"
        border.width: member ? 4 : 0
        Repeater {
            model: 3
            Rectangle {
                width: 260 + index * 150; height: width; radius: width / 2
                x: 980 - width / 2 - 40; y: 330 / 2 - width / 2
                color: "transparent"
                border.color: glow
                border.width: 26 - index * 6
                opacity: 0.35 - index * 0.08
            }
        }
        Rectangle {
            x: -120; y: 200; width: 520; height: 260; radius: 130
            color: glow; opacity: 0.12
        }
        Canvas {
            visible: member
            x: 820; y: 40; width: 110; height: 80
            onPaint: {
                var c = getContext("2d");
                c.fillStyle = "#FFE7A3";
                c.strokeStyle = "#B9852A";
                c.lineWidth = 3;
                c.beginPath();
                c.moveTo(8, 70); c.lineTo(4, 18); c.lineTo(32, 40); c.lineTo(55, 6);
                c.lineTo(78, 40); c.lineTo(106, 18); c.lineTo(102, 70); c.closePath();
                c.fill(); c.stroke();
                c.fillStyle = "#E0A93B";
                c.fillRect(8, 62, 94, 8);
            }
        }
    }

    // The head frame: a ring with a highlight; transparent inside, so the head image
    // under it shows through.
    component Frame: Item {
        property color ring
        property color edge
        property bool member: false
        width: 200
        height: 200
        Rectangle {
            anchors.fill: parent; radius: 100
            color: "transparent"
            border.color: edge; border.width: 14
        }
        Rectangle {
            anchors.fill: parent; anchors.margins: 3; radius: 97
            color: "transparent"
            border.color: ring; border.width: 8
        }
        Canvas {
            visible: member
            x: 130; y: 130; width: 64; height: 64
            onPaint: {
                var c = getContext("2d");
                c.fillStyle = "#E0A93B";
                c.beginPath(); c.arc(32, 32, 30, 0, 2 * Math.PI); c.fill();
                c.fillStyle = "#FFF4D0";
                c.font = "bold 30px 'Noto Sans CJK SC'";
                c.textAlign = "center"; c.textBaseline = "middle";
                c.fillText("V", 32, 33);
            }
        }
    }

    Card { id: wxPt; objectName: "WX_PT"; y: 0; from: "#5B8CFF"; to: "#3A5FD9"; glow: "#FFFFFF" }
    Card { id: wxVip; objectName: "WX_VIP"; y: 350; from: "#3B2F25"; to: "#7A5A2E"; glow: "#F7D27A"; member: true }
    Frame { id: bkPt; objectName: "BK_PT"; y: 700; ring: "#FFFFFF"; edge: "#B7C8F5" }
    Frame { id: bkVip; objectName: "BK_VIP"; x: 250; y: 700; ring: "#FFE7A3"; edge: "#C8962F"; member: true }
    // A guest: a soft silhouette on a light disc.
    Item {
        id: head
        objectName: "HeadDefault"
        x: 500; y: 700; width: 180; height: 180
        Rectangle { anchors.fill: parent; radius: 90; color: "#DDE6FB" }
        Rectangle { x: 55; y: 32; width: 70; height: 70; radius: 35; color: "#9DB3E8" }
        Canvas {
            anchors.fill: parent
            onPaint: {
                var c = getContext("2d");
                c.save();
                c.beginPath(); c.arc(90, 90, 90, 0, 2 * Math.PI); c.clip();
                c.fillStyle = "#9DB3E8";
                c.beginPath(); c.ellipse(25, 112, 130, 120); c.fill();
                c.restore();
            }
        }
    }

    TestCase {
        name: "SettingSprites"
        when: windowShown
        function test_draw() {
            var items = [wxPt, wxVip, bkPt, bkVip, head];
            for (var i = 0; i < items.length; ++i) {
                var done = false;
                var item = items[i];
                item.grabToImage(function (result) { verify(result.saveToFile(item.objectName + ".png")); done = true; });
                tryVerify(function () { return done; }, 5000);
            }
        }
    }
}
