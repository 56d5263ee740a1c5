// The mascot's short answers to small talk, by topic; any one of a topic's answers will do.

export type SmallTalkTopic = "hi" | "thanks" | "gm" | "gn" | "bye" | "ack" | "how";

export const SmallTalk: Readonly<Record<SmallTalkTopic, readonly string[]>> = {
  hi: [
    "Hey! 🍌",
    "Hi there.",
    "Hello! What can I do?",
    "Hey hey.",
    "Hi! Ask me anything, or paste a CA to scan.",
    "Yo! 🍌",
    "Hello hello.",
  ],
  thanks: ["Anytime!", "You got it. 🍌", "Happy to help.", "No problem.", "Of course!", "Glad to."],
  gm: ["GM! ☀️", "Good morning! 🍌", "GM — coffee first.", "Morning! Ready when you are."],
  gn: ["Good night! I'll keep watch. 🌙", "GN — alerts stay on.", "Sleep well. 🍌", "Night! I've got the watch."],
  bye: ["See you! I'll be right here.", "Later! 🍌", "Bye for now.", "Catch you later."],
  ack: ["👍", "Cool.", "🍌", "Got it.", "Okay!", "Nice."],
  how: [
    "Doing great — ripe and ready. You?",
    "All good here! Watching your bags.",
    "Good! Quiet day on my end.",
    "Feeling a-peel-ing, thanks. 🍌",
  ],
};

export function small_talk(topic: SmallTalkTopic, random: () => number = Math.random): string {
  const answers = SmallTalk[topic];
  return answers[Math.floor(random() * answers.length) % answers.length] ?? "";
}
