#pragma once
// The enumerations that classify messages and chat modes. All are 32-bit, values in
// declaration order.
#include <cstdint>

// The chat mode of a message store or an exchange; its name is the question position
// the server is told.
enum class QuestionPostionEnum : int32_t { chat = 0, content = 1, pro = 2, Count = 3 };
// "chat", "content", "pro" ("Count" for the bound).
const char* QuestionPostionName(QuestionPostionEnum value);

// The kind of a message. Picture is declared for the wire's sake and never made.
enum class MsgTypeEnum : int32_t { Str = 0, Picture = 1, Button = 2, Count = 3 };

// The screen a message is shown on.
enum class ViewTypeEnum : int32_t { Chat = 0, Content = 1, Pro = 2, Count = 3 };

// Why an answer ended. Length: the model stopped at its limit and the answer can be continued.
enum class AnswerReasonEnum : int32_t { NONE = 0, Length = 1, Stop = 2, Count = 3 };
