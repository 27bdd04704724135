// One plan of the membership screen: a toggle showing the plan's name, prices and line.
import QtQuick
import Zarn

CheckBox {
    id: entry
    objectName: "subsItem"
    // The plan's name and price, as the entry shows them.
    Accessible.name: [planName.text, planPrice.text].filter(function (s) { return s !== "" }).join(" ")
    width: parent ? parent.width : 1000; height: 230
    indicator: Item {}
    contentItem: Item {}
    background: ZImage {
        objectName: "Background"
        anchors.fill: parent
        radius: 36
        color: entry.checked ? "#FFE04F" : "#2C2E45"
        Text { id: planName; objectName: "subsTypeTex"; x: 50; y: 40; text: ""; color: "white"; font.pixelSize: 48; font.bold: true }
        Text { objectName: "desTex"; x: 50; y: 140; text: ""; color: "white"; font.pixelSize: 34 }
        Text { id: planPrice; objectName: "realCoinTex"; x: parent.width - 440; y: 45; width: 390; horizontalAlignment: Text.AlignRight; text: ""; color: "#FFE04F"; font.pixelSize: 80; font.bold: true }
        Text {
            objectName: "coinTex"; x: parent.width - 250; y: 150; width: 200; horizontalAlignment: Text.AlignRight; text: ""; color: "white"; font.pixelSize: 34; font.strikeout: true
            Text { objectName: "coindesTex"; x: -130; width: 120; horizontalAlignment: Text.AlignRight; text: "原价"; color: "white"; font.pixelSize: 34 }
        }
    }
}
