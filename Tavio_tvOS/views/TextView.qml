import QtQuick
import Tavio

// A styled text: `content` (a textViewContent) resolved once, `textStyle` one of TextViewStyle's
// styles (inherit leaves font, weight and colour alone), or an explicit `pointSize`/`weight`.
//   TextView { content: TextViewStyle.key("button_play"); textStyle: TextViewStyle.Headline }
Text {
    id: root

    property var content
    property int textStyle: TextViewStyle.defaultStyle
    property int pointSize: 0    // > 0: the system font at this size with `weightOverride`
    property int weightOverride: Font.Normal

    text: content ? content.shownText : ""
    textFormat: Text.PlainText
    color: "white"
    font.pixelSize: pointSize > 0 ? pointSize
                  : TextViewStyle.pixelSize(textStyle) > 0 ? TextViewStyle.pixelSize(textStyle) : 29
    font.weight: pointSize > 0 ? weightOverride
               : TextViewStyle.weight(textStyle) >= 0 ? TextViewStyle.weight(textStyle) : Font.Normal
}
