import QtQuick
import Zarn

Item {
    property point anchorMin: Qt.point(0, 0)
    property point anchorMax: Qt.point(1, 1)
    anchors.fill: parent
    ZImage {
        objectName: "Panel"
        property point anchorMin: Qt.point(0.5, 0.5)
        property point anchorMax: Qt.point(0.5, 0.5)
        property point pivot: Qt.point(0.5, 0.5)
        property var components: [
            { "type": "UIAnimation", "ChoseAnimationType": "PopIn", "PlayType": "PlayOnShow", "AnimationDuration": 0.4 },
            { "type": "UIAnimation", "ChoseAnimationType": "FadeOut", "PlayType": "PlayOnHide", "AnimationDuration": 0.3, "IsAddHideAni": true }
        ]
        x: 240; y: 900; width: 600; height: 400
        color: "#4C7CF3"
        ZImage {
            objectName: "Spinner"
            property var components: [{ "type": "AutoRotate", "axisType": "Forward", "Speed": -90 }]
            width: 60; height: 60
        }
    }
}
