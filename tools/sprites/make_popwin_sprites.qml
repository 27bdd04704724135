// Draws the pop-up window's button images (resources/Sprite/popwin/*.png):
//   cd resources/Sprite/popwin && QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
//     /usr/lib/qt6/bin/qmltestrunner -input ../../../tools/sprites/make_popwin_sprites.qml
// (the images are written into the working directory)
// TYAN is the plain button (its label is set in code); LJDY and GKGG carry their words.
import QtQuick
import QtTest

Item {
    id: root
    width: 900
    height: 200

    component Face: Rectangle {
        property alias label: words.text
        property color from
        property color to
        property bool play: false
        width: 260
        height: 88
        radius: 44
        gradient: Gradient {
            GradientStop { position: 0; color: from }
            GradientStop { position: 1; color: to }
        }
        border.color: Qt.darker(to, 1.15)
        border.width: 3
        Rectangle {
            x: 18; y: 7; width: parent.width - 36; height: parent.height * 0.38
            radius: height / 2
            color: "#33FFFFFF"
        }
        Row {
            anchors.centerIn: parent
            spacing: 10
            Canvas {
                visible: play
                width: 34; height: 34
                anchors.verticalCenter: parent.verticalCenter
                onPaint: {
                    var c = getContext("2d");
                    c.fillStyle = "white";
                    c.beginPath(); c.arc(17, 17, 16, 0, 2 * Math.PI); c.fill();
                    c.fillStyle = to;
                    c.beginPath(); c.moveTo(12, 8); c.lineTo(26, 17); c.lineTo(12, 26); c.closePath(); c.fill();
                }
            }
            Text {
                id: words
                color: "white"
                font.family: "Noto Sans CJK SC"
                font.pixelSize: 36
                font.bold: true
                style: Text.Raised
                styleColor: "#40000000"
            }
        }
    }

    Face { id: tyan; objectName: "TYAN"; x: 0; from: "#6E9BFF"; to: "#3E68E8" }
    Face { id: ljdy; objectName: "LJDY"; x: 300; from: "#FFC46B"; to: "#F0822E"; label: "立即订阅" }
    Face { id: gkgg; objectName: "GKGG"; x: 600; from: "#5FD89A"; to: "#1FA463"; label: "观看广告"; play: true }

    TestCase {
        name: "PopWinSprites"
        when: windowShown
        function test_draw() {
            var faces = [tyan, ljdy, gkgg];
            for (var i = 0; i < faces.length; ++i) {
                var done = false;
                var face = faces[i];
                face.grabToImage(function (result) { verify(result.saveToFile(face.objectName + ".png")); done = true; });
                tryVerify(function () { return done; }, 5000);
            }
        }
    }
}
