<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>줌블로 고객 문의</title>
<style>
body { font-family: "NanumGothic", sans-serif; background: #eef6ff; color: #14395a; margin: 0; padding: 24px; }
h1 { color: #3070c0; }
label { display: block; margin-top: 12px; }
input, textarea { width: 100%; box-sizing: border-box; font-size: 16px; padding: 6px; }
button { margin-top: 16px; font-size: 18px; padding: 8px 24px; background: #40a0e0; color: #fff; border: 0; border-radius: 8px; }
</style>
</head>
<body>
<h1>고객 문의</h1>
<p>게임을 하다가 불편한 점이 있으면 알려 주세요. 보내기를 누르면 메일 프로그램이 열려요.</p>
<form action="mailto:support@zumblo.invalid" method="post" enctype="text/plain">
<label>플레이어 번호 <input name="userId" id="userId" readonly></label>
<label>게임 버전 <input name="ver" id="ver" readonly></label>
<label>기기 <input name="info" id="info" readonly></label>
<label>문의 내용 <textarea name="message" rows="8" required></textarea></label>
<button type="submit">보내기</button>
</form>
<script>
// The game opens this page with the player's number, its version and the device in the address.
const query = new URLSearchParams(window.location.search);
for (const name of ["userId", "ver", "info"]) document.getElementById(name).value = query.get(name) || "";
</script>
</body>
</html>
